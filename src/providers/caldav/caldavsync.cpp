/*
 * Brings a held calendar collection in line with the server in one call to Pass. It tries a
 * sync-collection REPORT and falls back to comparing a ctag and ETags when that is refused; both
 * ways turn the answer into a Listing, which Apply compares with the held members, fetching what
 * differs before it changes the collection. noSyncCollection_ carries the choice of way from one
 * pass to the next. The sync token or ctag is stored after Apply has succeeded, so a failed fetch
 * is asked for again.
 */
#include "providers/caldav/caldavsync.h"

#include "platform/log.h"
#include "providers/caldav/davaddress.h"
#include "providers/caldav/davbodies.h"
#include "providers/caldav/davmultistatus.h"
#include "providers/common/icstext.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace pellmara {
namespace {

// A server that truncates its sync-collection answers (a 507 for the collection) is asked again with the token it
// gave, this many times in one pass at most.
constexpr int kMaxSyncRounds = 50;

// A server may name the collection with or without the last slash: "/cal/work/" and "/cal/work"
// both become "/cal/work". The root "/" stays as it is.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool NamesCondition(const std::string& body, const std::string& condition) {
    const std::vector<std::string> conditions = ReadDavErrorConditions(body);
    return std::find(conditions.begin(), conditions.end(), condition) != conditions.end();
}

CalDavFailure Unreadable(CalDavStep step, const DavAnswer& answer, const std::string& what) {
    CalDavFailure failure = AnswerFailure(step, answer);
    failure.Problem = CalDavProblem::NotCalDav;
    failure.Detail = StepText(step) + ": " + DavOrigin(answer.Url) + " sent no WebDAV answer: " + what;
    return failure;
}

} // namespace

// The path is the key of Members, so a member named once by a full address and once by an absolute
// path such as "/cal/a.ics" is found under the same key.
std::string CalDavSync::PathOf(const std::string& href) const {
    return DavPath(ResolveDavHref(url_, href));
}

CalDavPass CalDavSync::Pass(CalDavCollection& collection) {
    try {
        if (!noSyncCollection_) {
            if (std::optional<CalDavPass> pass = SyncCollection(collection)) {
                return *pass;
            }
            noSyncCollection_ = true;
            GetLog().Info(DavOrigin(url_) + " knows no sync-collection; changes are found by ETags");
        }
        return CompareTags(collection);
    } catch (const std::invalid_argument& error) {
        // ResolveDavHref throws this for an href of another scheme. It is raised while a listing
        // or a multiget answer is read, before Apply changes Members from it.
        CalDavPass pass;
        CalDavFailure failure;
        failure.Step = CalDavStep::Changes;
        failure.Problem = CalDavProblem::NotCalDav;
        failure.Detail = StepText(failure.Step) + ": " + error.what();
        pass.Failure = failure;
        return pass;
    }
}

CalDavSync::Listing CalDavSync::ReadListing(const DavMultistatus& answer) const {
    const std::string collectionPath = WithoutTrailingSlash(DavPath(url_));
    Listing listing;
    listing.SyncToken = answer.SyncToken;
    for (const DavResource& resource : answer.Responses) {
        const std::string path = PathOf(resource.Href);
        if (WithoutTrailingSlash(path) == collectionPath) {
            // The collection's own entry is no member. A 507 on it means that more changes wait
            // behind the token of this answer.
            listing.Truncated = listing.Truncated || resource.Status == 507;
            continue;
        }
        if (resource.Status == 404) {
            listing.Removed.insert(path);
        } else if (!resource.IsCollection) {
            // A missing ETag is kept as an empty one; Apply fetches such a member each time it is
            // listed, as two empty ETags do not prove the same text.
            listing.Tags[path] = resource.ETag;
        }
    }
    return listing;
}

std::optional<CalDavFailure> CalDavSync::Apply(const Listing& listing, bool wholeListing, CalDavCollection& collection,
                                               bool& changed) {
    // With a, b and c held and a whole listing naming a with its held ETag and b with a new one, b
    // is fetched and c is dropped. In a listing of changes alone, c would stay.
    std::vector<std::string> wanted;
    for (const auto& [path, tag] : listing.Tags) {
        const auto held = collection.Members.find(path);
        if (held == collection.Members.end() || held->second.ETag != tag || tag.empty()) {
            wanted.push_back(path);
        }
    }
    // Fetched into a collection of its own, so that a failure in a later batch returns before
    // Members is touched.
    CalDavCollection fetched;
    if (std::optional<CalDavFailure> failure = Fetch(wanted, fetched)) {
        return failure;
    }
    std::erase_if(collection.Members, [&](const auto& member) {
        const bool gone =
            listing.Removed.contains(member.first) || (wholeListing && !listing.Tags.contains(member.first));
        changed = changed || gone;
        return gone;
    });
    for (auto& [path, member] : fetched.Members) {
        collection.Members[path] = std::move(member);
        changed = true;
    }
    return std::nullopt;
}

std::optional<CalDavPass> CalDavSync::SyncCollection(CalDavCollection& collection) {
    CalDavPass pass;
    bool resynced = false;
    for (int round = 0; round < kMaxSyncRounds; ++round) {
        const bool fullList = collection.SyncToken.empty();
        const DavAnswer answer = session_.Send("REPORT", url_, 0, SyncCollectionBody(collection.SyncToken));
        // This must come before the test for an unsupported REPORT below, which also takes a 403
        // and would give up sync-collection for good. resynced allows one restart per pass; a
        // second refusal is a failure.
        if (answer.Reached && (answer.Status == 403 || answer.Status == 409) && !fullList && !resynced &&
            NamesCondition(answer.Body, "valid-sync-token")) {
            GetLog().Info(DavOrigin(url_) + " refused the sync token; every member is listed again");
            collection.SyncToken.clear();
            resynced = true;
            continue;
        }
        // Tested in the first round alone: once a token was refused or a listing applied, the
        // server has shown that it knows the REPORT, and the same status is then a failure.
        if (answer.Reached && round == 0 &&
            (answer.Status == 400 || answer.Status == 403 || answer.Status == 405 || answer.Status == 415 ||
             answer.Status == 501)) {
            return std::nullopt;
        }
        if (!answer.Reached || answer.Status != 207) {
            pass.Failure = AnswerFailure(CalDavStep::Changes, answer);
            return pass;
        }
        Listing listing;
        try {
            listing = ReadListing(ReadDavMultistatus(answer.Body));
        } catch (const DavError& error) {
            pass.Failure = Unreadable(CalDavStep::Changes, answer, error.what());
            return pass;
        }
        if (listing.SyncToken.empty()) {
            return std::nullopt; // a 207 without a token: not the sync-collection this pass builds on
        }
        if (std::optional<CalDavFailure> failure = Apply(listing, fullList, collection, pass.Changed)) {
            pass.Failure = failure;
            return pass;
        }
        // Moved after Apply: with the token moved first, a failed fetch would leave changes that
        // no later listing names again.
        collection.SyncToken = listing.SyncToken;
        if (!listing.Truncated) {
            return pass;
        }
    }
    // Still truncated after the last round: the pass ends without a failure, and the next one goes
    // on from the stored token.
    return pass;
}

CalDavPass CalDavSync::CompareTags(CalDavCollection& collection) {
    CalDavPass pass;
    // The ctag is read before the members are listed. A change between the two requests then
    // leaves an older ctag stored, and the next pass lists again; in the other order the change
    // could be missed.
    const DavAnswer tokens = session_.Send("PROPFIND", url_, 0, CollectionTokensPropfindBody());
    if (!tokens.Reached || tokens.Status != 207) {
        pass.Failure = AnswerFailure(CalDavStep::Changes, tokens);
        return pass;
    }
    std::string ctag;
    try {
        const DavMultistatus answer = ReadDavMultistatus(tokens.Body);
        if (!answer.Responses.empty()) {
            ctag = answer.Responses.front().CTag;
        }
    } catch (const DavError& error) {
        pass.Failure = Unreadable(CalDavStep::Changes, tokens, error.what());
        return pass;
    }
    // A server without a ctag gives an empty one, which never ends the pass here: the members are
    // then listed in each pass.
    if (!ctag.empty() && ctag == collection.CTag) {
        return pass;
    }
    const DavAnswer members = session_.Send("PROPFIND", url_, 1, MemberTagsPropfindBody());
    if (!members.Reached || members.Status != 207) {
        pass.Failure = AnswerFailure(CalDavStep::Changes, members);
        return pass;
    }
    Listing listing;
    try {
        listing = ReadListing(ReadDavMultistatus(members.Body));
    } catch (const DavError& error) {
        pass.Failure = Unreadable(CalDavStep::Changes, members, error.what());
        return pass;
    }
    if (std::optional<CalDavFailure> failure = Apply(listing, true, collection, pass.Changed)) {
        pass.Failure = failure;
        return pass;
    }
    collection.CTag = ctag;
    return pass;
}

std::optional<CalDavFailure> CalDavSync::Fetch(const std::vector<std::string>& paths, CalDavCollection& changed) {
    // 450 paths go out as batches of 200, 200 and 50; with no paths, no request is sent.
    for (std::size_t first = 0; first < paths.size(); first += kMultigetBatch) {
        const std::vector<std::string> batch(
            paths.begin() + static_cast<std::ptrdiff_t>(first),
            paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), first + kMultigetBatch)));
        const DavAnswer answer = session_.Send("REPORT", url_, 1, MultigetBody(batch));
        if (!answer.Reached || answer.Status != 207) {
            return AnswerFailure(CalDavStep::EventData, answer);
        }
        DavMultistatus members;
        try {
            members = ReadDavMultistatus(answer.Body);
        } catch (const DavError& error) {
            return Unreadable(CalDavStep::EventData, answer, error.what());
        }
        for (DavResource& resource : members.Responses) {
            if (resource.Status == 404 || resource.CalendarData.empty()) {
                continue; // removed since it was listed: the next pass lists it as removed
            }
            const std::string path = PathOf(resource.Href);
            try {
                PrepareICalendarText(resource.CalendarData);
            } catch (const IcsError& error) {
                // Held without its text, so that it is not fetched again until it changes.
                GetLog().Warning("the event " + path + " of " + DavOrigin(url_) + " is left out: " + error.what());
                resource.CalendarData.clear();
            }
            // The ETag comes from the same answer as the text, not from the listing, so the two
            // belong together even if the member changed in between.
            changed.Members[path] = {resource.ETag, std::move(resource.CalendarData)};
        }
    }
    return std::nullopt;
}

} // namespace pellmara
