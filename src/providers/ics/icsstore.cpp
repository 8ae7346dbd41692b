#include "providers/ics/icsstore.h"

#include "platform/log.h"
#include "providers/common/calendarfilecache.h"
#include "providers/common/icstext.h"

#include <nlohmann/json.hpp>

namespace pellmara {
namespace {

// Room for the largest text once escaped as JSON.
constexpr std::size_t kMaxStoreBytes = 2 * kMaxICalendarBytes;

// The digest the calendar files are named by.
std::string SourceDigest(const std::string& source) {
    return CalendarFileCache({}).FileOf(source).stem().string();
}

} // namespace

// The files are named and cleared as every calendar file is, in a folder of their own.
std::filesystem::path IcsStore::DefaultFolder() {
    return CalendarFileCache::DefaultFolder() / "ical";
}

std::optional<IcsStored> IcsStore::Load(const std::string& calendarId, const std::string& source) const {
    try {
        const std::optional<nlohmann::json> file = CalendarFileCache(folder_).Load(calendarId, kMaxStoreBytes);
        if (!file) {
            return std::nullopt;
        }
        const nlohmann::json& stored = *file;
        if (stored.value("source", "") != SourceDigest(source)) {
            return std::nullopt; // the calendar reads another file or address now
        }
        return IcsStored{stored.value("text", ""), {stored.value("etag", ""), stored.value("lastmodified", "")}};
    } catch (const std::exception& error) {
        GetLog().Warning("the stored text of " + calendarId + " is ignored: " + error.what());
        return std::nullopt;
    }
}

void IcsStore::Save(const std::string& calendarId, const std::string& source, const IcsStored& stored) const {
    const nlohmann::json file = {{"calendarid", calendarId},
                                 {"source", SourceDigest(source)},
                                 {"etag", stored.Validators.ETag},
                                 {"lastmodified", stored.Validators.LastModified},
                                 {"text", stored.Text}};
    CalendarFileCache(folder_).Save(calendarId, file);
}

void IcsStore::KeepOnly(const std::vector<std::string>& calendarIds) const {
    CalendarFileCache(folder_).KeepOnly(calendarIds);
}

} // namespace pellmara
