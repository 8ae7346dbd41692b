/*
 * Maps a CalDavCollection to one JSON document per calendar and back, leaving the file work to
 * CalendarFileCache. Load answers a missing, foreign or malformed document with nothing, while
 * Save lets errors reach its caller. Both use the same keys, so a key renamed in one must be
 * renamed in the other.
 */
#include "providers/caldav/caldavstore.h"

#include "platform/log.h"
#include "providers/common/calendarfilecache.h"
#include "providers/common/icstext.h"

#include <nlohmann/json.hpp>

namespace pellmara {
namespace {

// Room for the largest calendar once escaped as JSON, with its ETags and paths.
constexpr std::size_t kMaxStoreBytes = 3 * kMaxICalendarBytes;

} // namespace

std::filesystem::path CalDavStore::DefaultFolder() {
    return CalendarFileCache::DefaultFolder() / "caldav";
}

std::optional<CalDavCollection> CalDavStore::Load(const std::string& calendarId,
                                                  const std::string& collectionUrl) const {
    try {
        const std::optional<nlohmann::json> file = CalendarFileCache(folder_).Load(calendarId, kMaxStoreBytes);
        if (!file) {
            return std::nullopt;
        }
        const nlohmann::json& stored = *file;
        // ETags and tokens mean something only to the collection they came from, so a changed
        // address discards them all.
        if (stored.value("collection", "") != collectionUrl) {
            return std::nullopt; // the calendar reads another collection now
        }
        CalDavCollection collection;
        // An absent token reads as empty, which makes the next pass list every member.
        collection.SyncToken = stored.value("synctoken", "");
        collection.CTag = stored.value("ctag", "");
        // at() throws when the array or a path is absent, and the whole document is then dropped.
        // Keeping the token with only some members would hide the lost ones, as the server reports
        // only changes since that token.
        for (const nlohmann::json& member : stored.at("members")) {
            collection.Members[member.at("path").get<std::string>()] = {member.value("etag", ""),
                                                                        member.value("data", "")};
        }
        return collection;
    } catch (const std::exception& error) {
        GetLog().Warning("the stored events of " + calendarId + " are ignored: " + error.what());
        return std::nullopt;
    }
}

void CalDavStore::Save(const std::string& calendarId, const std::string& collectionUrl,
                       const CalDavCollection& collection) const {
    nlohmann::json members = nlohmann::json::array();
    for (const auto& [path, member] : collection.Members) {
        members.push_back({{"path", path}, {"etag", member.ETag}, {"data", member.Data}});
    }
    const nlohmann::json file = {{"calendarid", calendarId},
                                 {"collection", collectionUrl},
                                 {"synctoken", collection.SyncToken},
                                 {"ctag", collection.CTag},
                                 {"members", std::move(members)}};
    CalendarFileCache(folder_).Save(calendarId, file);
}

// An empty list keeps no calendar's file.
void CalDavStore::KeepOnly(const std::vector<std::string>& calendarIds) const {
    CalendarFileCache(folder_).KeepOnly(calendarIds);
}

} // namespace pellmara
