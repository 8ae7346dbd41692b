#pragma once
// What the program holds of one calendar collection: each member's ETag and calendar text, and the tokens to ask
// for changes with. It is kept on disk between runs (CalDavStore) and built into the cache the provider answers from.

#include <map>
#include <string>

namespace pellmara {

struct CalDavMember {
    std::string ETag;
    std::string Data; // the member's calendar text
};

struct CalDavCollection {
    std::string SyncToken; // RFC 6578; empty when the server gave none or the next pass is to list every member
    std::string CTag;      // CalendarServer's getctag, for a server without sync-collection
    std::map<std::string, CalDavMember> Members; // by the member's path on the server
};

} // namespace pellmara
