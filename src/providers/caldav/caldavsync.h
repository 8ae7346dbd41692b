#pragma once
// One pass over a calendar collection, bringing the held members up to date with as little traffic as the server
// allows:
//
// 1. With sync-collection (RFC 6578): a REPORT with the last sync token lists the members changed or removed since;
//    an unchanged calendar costs this one small request. The changed members whose ETag differs from the held one
//    are fetched with calendar-multiget REPORTs of at most kMultigetBatch hrefs; removed ones (404) are dropped. The
//    first pass, and the one after the server refused the token (the valid-sync-token precondition), asks with the
//    empty token: the answer lists every member, and a held member it leaves out is dropped (one full resync).
// 2. Without it (the REPORT refused as unknown): the collection's getctag, unchanged, ends the pass; otherwise a
//    depth-1 PROPFIND of every member's ETag is compared with the held ones, the changed fetched, the missing dropped.
//
// Runs on the calling thread; changes the collection only with what the server answered, so a failed pass leaves it
// as it was, usable and consistent.

#include "providers/caldav/caldavcollection.h"
#include "providers/caldav/caldavfailure.h"
#include "providers/caldav/davmultistatus.h"
#include "providers/caldav/davsession.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellmara {

struct CalDavPass {
    std::optional<CalDavFailure> Failure;
    bool Changed = false; // a member was added, changed or removed
};

class CalDavSync {
public:
    static constexpr std::size_t kMultigetBatch = 200;

    CalDavSync(DavSession& session, std::string collectionUrl)
        : session_(session)
        , url_(std::move(collectionUrl)) {}

    CalDavPass Pass(CalDavCollection& collection);

private:
    // The members one answer names with their ETags, those it names as removed, and whether the server cut it short.
    struct Listing {
        std::map<std::string, std::string> Tags; // path → ETag
        std::set<std::string> Removed;
        bool Truncated = false;
        std::string SyncToken;
    };

    // nullopt: the server does not know sync-collection.
    std::optional<CalDavPass> SyncCollection(CalDavCollection& collection);
    CalDavPass CompareTags(CalDavCollection& collection);
    // Reads a listing (a sync-collection answer or a depth-1 PROPFIND), leaving out the collection itself and any
    // collection inside it.
    Listing ReadListing(const DavMultistatus& answer) const;
    // Fetches the listed members whose ETag differs from the held one, then applies the listing to the collection;
    // with wholeListing, a held member the listing leaves out is removed too. Fails as a whole, changing nothing.
    std::optional<CalDavFailure> Apply(const Listing& listing, bool wholeListing, CalDavCollection& collection,
                                       bool& changed);
    // Fetches the members named (by path) into fetched.
    std::optional<CalDavFailure> Fetch(const std::vector<std::string>& paths, CalDavCollection& fetched);
    std::string PathOf(const std::string& href) const;

    DavSession& session_;
    const std::string url_;
    bool noSyncCollection_ = false; // learned in an earlier pass
};

} // namespace pellmara
