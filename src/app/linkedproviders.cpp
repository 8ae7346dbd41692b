/*
 * Fills one set of kinds and wizard pages by passing both to each provider's register function, so
 * a calendar kind and its page come from the same call.
 */
#include "app/linkedproviders.h"

#include "providers/caldav/ui/caldavcalendarpage.h"
#include "providers/google/ui/googlecalendarpage.h"
#include "providers/ics/ui/icscalendarpage.h"

#include <utility>

namespace pellmara {

LinkedProviders LinkProviders(MainLoop& loop, WorkerThreads& threads, OAuthClientSource googleClient) {
    LinkedProviders linked;
    RegisterGoogleCalendars(linked.kinds, linked.pages, loop, threads, std::move(googleClient));
    RegisterIcsCalendars(linked.kinds, linked.pages, loop, threads);
    RegisterCalDavCalendars(linked.kinds, linked.pages, loop, threads);
    return linked;
}

} // namespace pellmara
