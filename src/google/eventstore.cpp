#include "google/eventstore.h"

#include "platform/jsondepth.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <array>
#include <openssl/sha.h>
#include <set>
#include <stdexcept>
#include <system_error>

namespace pellmara {
namespace {

using Document = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Raised to 2 when the file's layout changes: an older file is then ignored and replaced by a full sync.
constexpr int kFileVersion = 1;
constexpr const char* kFileSuffix = ".events.json";

std::string Text(const Document& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

std::int64_t Seconds(const Document& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_number_integer()) {
        throw std::runtime_error(std::string("the events store lacks the time \"") + name + "\"");
    }
    return member->get<std::int64_t>();
}

std::string HexDigest(const std::string& text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    return hex;
}

} // namespace

void TGoogleEventStore::ApplyPage(const Document& page) {
    for (const auto& [name, value] : page.items()) {
        if (name != "items" && name != "nextPageToken" && name != "nextSyncToken") {
            if (calendar_[name] != value) {
                calendar_[name] = value;
                changed_ = true;
            }
        }
    }
    const auto items = page.find("items");
    if (items == page.end() || !items->is_array()) {
        return;
    }
    for (const Document& event : *items) {
        const std::string id = event.is_object() ? Text(event, "id") : std::string();
        if (id.empty()) {
            continue;
        }
        if (Text(event, "status") == "cancelled" && Text(event, "recurringEventId").empty()) {
            Remove(id);
        } else {
            Put(id, event);
        }
    }
}

void TGoogleEventStore::Put(const std::string& id, const Document& event) {
    changed_ = true;
    if (const auto known = index_.find(id); known != index_.end()) {
        events_[known->second] = event;
        return;
    }
    index_.emplace(id, events_.size());
    events_.push_back(event);
}

void TGoogleEventStore::Remove(const std::string& id) {
    const auto known = index_.find(id);
    if (known != index_.end()) {
        events_[known->second] = nullptr;
        index_.erase(known);
        changed_ = true;
    }
    // The series' exceptions go with it: alone they describe nothing.
    for (auto entry = index_.begin(); entry != index_.end();) {
        Document& instance = events_[entry->second];
        if (Text(instance, "recurringEventId") == id) {
            instance = nullptr;
            entry = index_.erase(entry);
            changed_ = true;
        } else {
            ++entry;
        }
    }
}

bool TGoogleEventStore::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

std::string TGoogleEventStore::DocumentText() const {
    return Compose().dump();
}

Document TGoogleEventStore::Compose() const {
    Document document = calendar_;
    Document& items = document["items"] = Document::array();
    for (const Document& event : events_) {
        if (!event.is_null()) {
            items.push_back(event);
        }
    }
    return document;
}

std::string TGoogleEventStore::ToFileText(const std::string& calendarId) const {
    Document file = {{"version", kFileVersion},
                     {"calendarid", calendarId},
                     {"synctoken", SyncToken},
                     {"fullsyncat", FullSyncAt},
                     {"syncedat", SyncedAt}};
    file["document"] = Compose();
    return file.dump();
}

TGoogleEventStore TGoogleEventStore::FromFileText(const std::string& text, const std::string& calendarId) {
    RequireJsonNesting(text, "the events store of " + calendarId);
    Document file;
    try {
        file = Document::parse(text);
    } catch (const Document::parse_error& error) {
        throw std::runtime_error("the events store of " + calendarId + " is no JSON: " + error.what());
    }
    if (!file.is_object() || !file.contains("version") || file["version"] != kFileVersion) {
        throw std::runtime_error("the events store of " + calendarId + " has another layout");
    }
    if (Text(file, "calendarid") != calendarId) {
        throw std::runtime_error("the events store of " + calendarId + " belongs to another calendar");
    }
    const auto document = file.find("document");
    if (document == file.end() || !document->is_object()) {
        throw std::runtime_error("the events store of " + calendarId + " holds no events document");
    }
    TGoogleEventStore store;
    store.ApplyPage(*document);
    store.TakeChanged();
    store.SyncToken = Text(file, "synctoken");
    store.FullSyncAt = Seconds(file, "fullsyncat");
    store.SyncedAt = Seconds(file, "syncedat");
    return store;
}

TGoogleEventCache::TGoogleEventCache(fs::path folder)
    : folder_(std::move(folder)) {}

fs::path TGoogleEventCache::DefaultFolder() {
    return UserCacheHome() / "pellmara";
}

fs::path TGoogleEventCache::FileOf(const std::string& calendarId) const {
    return folder_ / (HexDigest(calendarId) + kFileSuffix);
}

std::optional<TGoogleEventStore> TGoogleEventCache::Load(const std::string& calendarId) const {
    const fs::path file = FileOf(calendarId);
    if (IsMissing(file)) {
        return std::nullopt;
    }
    try {
        return TGoogleEventStore::FromFileText(ReadRegularFile(file, kMaxFileBytes), calendarId);
    } catch (const std::exception& error) {
        GetLog().Warning("the stored events of " + calendarId + " are ignored: " + error.what());
        return std::nullopt;
    }
}

void TGoogleEventCache::Save(const std::string& calendarId, const TGoogleEventStore& store) const {
    CreatePrivateFolder(folder_);
    WriteFileAtomically(FileOf(calendarId), store.ToFileText(calendarId), FileAccess::Private);
}

void TGoogleEventCache::KeepOnly(const std::vector<std::string>& calendarIds) const {
    std::set<fs::path> kept;
    for (const std::string& calendarId : calendarIds) {
        kept.insert(FileOf(calendarId).filename());
    }
    std::error_code error;
    fs::directory_iterator entries(folder_, error);
    if (error) {
        return; // nothing stored yet
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::path name = entry.path().filename();
        if (!name.string().ends_with(kFileSuffix) || kept.contains(name)) {
            continue;
        }
        if (!fs::remove(entry.path(), error) && error) {
            GetLog().Warning("cannot remove the stored events " + entry.path().string() + ": " + error.message());
        }
    }
}

} // namespace pellmara
