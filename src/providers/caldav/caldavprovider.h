#pragma once
// The provider of one CalDAV calendar (one collection of a CalDAV account). It answers the core at once from the
// events its worker last handed over and reports due reminders from a 20-second timer (see HeldEventsProvider); all
// of it runs on the main thread.

#include "core/providerregistry.h"
#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "providers/caldav/caldavstore.h"
#include "providers/common/heldeventsprovider.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pellmara {

class CalDavProvider final : public HeldEventsProvider {
public:
    // Keeps the host until destroyed; its worker runs on a thread that threads owns and keeps the calendar's members
    // in storeFolder. The loop must outlive the provider and its worker.
    CalDavProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                   std::filesystem::path storeFolder = CalDavStore::DefaultFolder());

    // Takes the calendar id, the collection address ("source"), the user name ("account"), the password
    // ("refreshcode") and the interval (held within 1 through 1440 minutes) and starts the worker in place of the
    // running one; the empty text starts none. A source that is not https:// starts none and is reported. Throws
    // std::invalid_argument for a text that is not a JSON object.
    void ApplySettings(const std::string& settings) override;

private:
    const std::filesystem::path storeFolder_;
};

// Registers the CalDAV provider for CalDAV calendars, keeping their members in storeFolder; the loop and threads must
// outlive every provider it creates. The members of calendars no longer configured are removed when the providers
// are loaded.
void RegisterCalDavProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                            std::filesystem::path storeFolder = CalDavStore::DefaultFolder());

} // namespace pellmara
