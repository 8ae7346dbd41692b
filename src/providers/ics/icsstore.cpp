#include "providers/ics/icsstore.h"

#include "platform/log.h"
#include "platform/paths.h"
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
    const auto file = CalendarFileCache(folder_).FileOf(calendarId);
    if (IsMissing(file)) {
        return std::nullopt;
    }
    try {
        const nlohmann::json stored = nlohmann::json::parse(ReadRegularFile(file, kMaxStoreBytes));
        if (stored.value("calendarid", "") != calendarId) {
            throw std::runtime_error("it belongs to another calendar");
        }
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
