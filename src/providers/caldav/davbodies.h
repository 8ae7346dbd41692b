#pragma once
// The request bodies a CalDAV client sends: the PROPFINDs of discovery, the sync-collection REPORT (RFC 6578) and the
// calendar-multiget REPORT (RFC 4791). Hrefs and tokens are escaped as XML text.

#include <string>
#include <vector>

namespace pellmara {

// Depth 0 on any address: who the user is, and where the calendars live if the address is the principal itself.
std::string PrincipalPropfindBody();
// Depth 1 on the calendar home: each collection's kind, name, colour, component set and change tokens.
std::string CalendarsPropfindBody();
// Depth 0 on a calendar: its change tokens alone.
std::string CollectionTokensPropfindBody();
// Depth 1 on a calendar: the ETag of each member, for a server without sync-collection.
std::string MemberTagsPropfindBody();
// The members changed since the token (every member for the empty token), with their ETags.
std::string SyncCollectionBody(const std::string& syncToken);
// The calendar data and ETags of the members named by their hrefs.
std::string MultigetBody(const std::vector<std::string>& hrefs);

} // namespace pellmara
