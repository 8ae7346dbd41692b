#pragma once
// Finding a user's calendars from the address they typed (RFC 6764 and RFC 4791): the address itself or the
// server's /.well-known/caldav gives the current-user-principal, the principal its calendar-home-set, and the home,
// listed with depth 1, its calendars. Only calendars that may hold events are offered.

#include "providers/caldav/caldavfailure.h"
#include "providers/caldav/davsession.h"

#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct CalDavCalendar {
    std::string Url;   // the collection's https:// address
    std::string Name;  // the server's display name, else the last part of the address
    std::string Color; // "#rrggbb" as the server gave it, alpha dropped; empty when it gave none
};

struct CalDavDiscovery {
    std::optional<CalDavFailure> Failure; // set when discovery failed
    std::string PrincipalUrl;
    std::string HomeUrl;
    std::vector<CalDavCalendar> Calendars; // in the server's order; never empty without a Failure
};

// Runs on the calling thread. serverUrl is what CalDavServerUrl made of the typed address: a server's root, a
// principal, a calendar home or a calendar. A 401 at any step fails at once as WrongPassword.
CalDavDiscovery DiscoverCalDav(DavSession& session, const std::string& serverUrl);

} // namespace pellmara
