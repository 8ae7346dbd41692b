#pragma once
// The calendar providers this program links: each one's kind for the controller and its page for the add-calendar
// wizard. The only place that names them all.

#include "core/providerregistry.h"
#include "providers/google/googlesyncworker.h"
#include "settings/ui/calendarpages.h"

namespace pellmara {

class MainLoop;
class WorkerThreads;

struct LinkedProviders {
    ProviderRegistry kinds;
    CalendarPages pages;
};

// Every provider, its workers on threads and its answers on loop, which must outlive them; googleClient is the
// OAuth client Google calendars sign in with unless they name their own.
LinkedProviders LinkProviders(MainLoop& loop, WorkerThreads& threads, OAuthClientSource googleClient);

} // namespace pellmara
