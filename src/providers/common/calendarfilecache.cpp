/*
 * Stores one JSON document per calendar on disk and reads it back. Save and Load both go through
 * FileOf, so an id leads to the same file each time, and KeepOnly compares against those same
 * names when it clears out files. The object holds just the folder path; the state lies in the
 * files themselves.
 */
#include "providers/common/calendarfilecache.h"

#include "platform/encoding.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <set>
#include <system_error>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileSuffix = ".events.json";

} // namespace

CalendarFileCache::CalendarFileCache(fs::path folder)
    : folder_(std::move(folder)) {}

fs::path CalendarFileCache::DefaultFolder() {
    return UserCacheHome() / "pellmara";
}

fs::path CalendarFileCache::FileOf(const std::string& calendarId) const {
    return folder_ / (Sha256Hex(calendarId) + kFileSuffix);
}

// Save doesn't add "calendarid" itself: the caller's document must hold it, or Load will refuse
// the file for a non-empty id.
void CalendarFileCache::Save(const std::string& calendarId, const nlohmann::json& document) const {
    CreatePrivateFolder(folder_);
    WriteFileAtomically(FileOf(calendarId), document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        FileAccess::Private);
}

std::optional<nlohmann::json> CalendarFileCache::Load(const std::string& calendarId, std::size_t maxBytes) const {
    const fs::path file = FileOf(calendarId);
    if (IsMissing(file)) {
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(ReadRegularFile(file, maxBytes));
    // A document without the field counts as an empty id, so it is refused too.
    if (document.value("calendarid", "") != calendarId) {
        throw std::runtime_error("it belongs to another calendar");
    }
    return document;
}

void CalendarFileCache::KeepOnly(const std::vector<std::string>& calendarIds) const {
    std::set<fs::path> kept;
    for (const std::string& calendarId : calendarIds) {
        kept.insert(FileOf(calendarId).filename());
    }
    std::error_code error;
    fs::directory_iterator entries(folder_, error);
    if (error) {
        return; // nothing stored yet
    }
    // What a crash left of a write is of no calendar.
    RemoveStrandedTemporaries(folder_);
    for (const fs::directory_entry& entry : entries) {
        const fs::path name = entry.path().filename();
        // Files without the suffix are passed over, so KeepOnly leaves other contents of the
        // folder alone.
        if (!name.string().ends_with(kFileSuffix) || kept.contains(name)) {
            continue;
        }
        // False without an error means the file was already gone, which needs no warning.
        if (!fs::remove(entry.path(), error) && error) {
            GetLog().Warning("cannot remove the stored events " + entry.path().string() + ": " + error.message());
        }
    }
}

} // namespace pellmara
