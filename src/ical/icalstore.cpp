#include "ical/icalstore.h"

#include "google/eventstore.h"
#include "ical/icaltext.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <nlohmann/json.hpp>

namespace pellmara {
namespace {

// Room for the largest text once escaped as JSON.
constexpr std::size_t kMaxStoreBytes = 2 * kMaxICalendarBytes;

// The digest the stored Google events are named by.
std::string SourceDigest(const std::string& source) {
    return TGoogleEventCache({}).FileOf(source).stem().string();
}

} // namespace

// The files are named and cleared the way the stored Google events are, in a folder of their own.
std::filesystem::path TICalStore::DefaultFolder() {
    return TGoogleEventCache::DefaultFolder() / "ical";
}

std::optional<TICalStored> TICalStore::Load(const std::string& calendarId, const std::string& source) const {
    const auto file = TGoogleEventCache(folder_).FileOf(calendarId);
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
        return TICalStored{stored.value("text", ""), {stored.value("etag", ""), stored.value("lastmodified", "")}};
    } catch (const std::exception& error) {
        GetLog().Warning("the stored text of " + calendarId + " is ignored: " + error.what());
        return std::nullopt;
    }
}

void TICalStore::Save(const std::string& calendarId, const std::string& source, const TICalStored& stored) const {
    const nlohmann::json file = {{"calendarid", calendarId},
                                 {"source", SourceDigest(source)},
                                 {"etag", stored.Validators.ETag},
                                 {"lastmodified", stored.Validators.LastModified},
                                 {"text", stored.Text}};
    CreatePrivateFolder(folder_);
    WriteFileAtomically(TGoogleEventCache(folder_).FileOf(calendarId),
                        file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), FileAccess::Private);
}

void TICalStore::KeepOnly(const std::vector<std::string>& calendarIds) const {
    TGoogleEventCache(folder_).KeepOnly(calendarIds);
}

} // namespace pellmara
