#pragma once
// The calendars of an account looked up for the add-calendar wizard, on a worker so the dialog never waits.

#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "providers/caldav/caldavdiscovery.h"
#include "providers/caldav/davsession.h"

#include <functional>
#include <string>

namespace pellmara {

// Runs discovery from the server address (already an https:// address) on a worker and done with its result on the
// main thread; dropped (and a request under way abandoned) once receiver is gone.
using CalDavFindStarter = std::function<void(const std::string& serverUrl, const DavCredentials& credentials,
                                             ReceiverToken receiver, std::function<void(const CalDavDiscovery&)> done)>;

// The starter on the given loop and threads, which must outlive every lookup.
CalDavFindStarter CalDavFinderOn(MainLoop& loop, WorkerThreads& threads);

} // namespace pellmara
