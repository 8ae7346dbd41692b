#include "google/eventstore.h"

#include "google/googlecalendar.h"
#include "google/googleevent.h"
#include "google/jsonscan.h"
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

// A member's value as its JSON text, whatever its type.
std::string_view RawJson(ondemand::value value) {
    switch (value.type()) {
    case ondemand::json_type::object: {
        ondemand::object object = value.get_object();
        return object.raw_json();
    }
    case ondemand::json_type::array: {
        ondemand::array array = value.get_array();
        return array.raw_json();
    }
    default:
        return value.raw_json_token();
    }
}

// One item of a page as the store keeps it: nothing for an item that is no object or has no text "id".
std::optional<TGoogleEventStore::TPageItem> ReadItem(ondemand::value item, std::string& compact) {
    ondemand::object object;
    if (item.get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    TJsonFields fields(object);
    TGoogleEventStore::TPageItem read;
    read.Id = fields.Text("id");
    read.Cancelled = fields.Text("status") == "cancelled";
    read.Event.RecurringEventId = fields.Text("recurringEventId");
    object.reset();
    const std::string_view text = object.raw_json();
    if (read.Id.empty()) {
        return std::nullopt;
    }
    compact.resize(text.size());
    std::size_t length = 0;
    if (const simdjson::error_code error = simdjson::minify(text.data(), text.size(), compact.data(), length)) {
        throw simdjson::simdjson_error(error);
    }
    read.Event.Text.assign(compact, 0, length);
    return read;
}

std::string TextOrEmpty(ondemand::value value) {
    std::string_view text;
    return value.get_string().get(text) == simdjson::SUCCESS ? std::string(text) : std::string();
}

std::optional<std::int64_t> IntegerOrNothing(ondemand::value value) {
    std::int64_t number = 0;
    return value.get_int64().get(number) == simdjson::SUCCESS ? std::optional(number) : std::nullopt;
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

void TGoogleEventStore::ApplyPage(std::string_view page) {
    RequireJsonNesting(page, "the events page");
    ondemand::parser parser;
    TPaddedText padded;
    std::string compact;
    try {
        const simdjson::padded_string_view json = padded.Of(page);
        ondemand::document document = parser.iterate(json);
        std::optional<ondemand::object> top = TopLevelObject(document, json);
        if (!top) {
            throw std::runtime_error("the events page is no JSON object");
        }
        for (ondemand::field member : *top) {
            const std::string_view name = member.unescaped_key();
            if (name == "items") {
                ondemand::array items;
                if (member.value().get_array().get(items) != simdjson::SUCCESS) {
                    continue;
                }
                for (ondemand::value item : items) {
                    if (std::optional<TPageItem> read = ReadItem(item, compact)) {
                        ApplyItem(std::move(*read));
                    }
                }
            } else if (name != "nextPageToken" && name != "nextSyncToken") {
                ApplyCalendarMember(std::string(name), RawJson(member.value()));
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        throw std::runtime_error(std::string("the events page cannot be read: ") + error.what());
    }
}

void TGoogleEventStore::ApplyItem(TPageItem item) {
    if (item.Cancelled && item.Event.RecurringEventId.empty()) {
        Remove(item.Id);
    } else {
        Put(item.Id, std::move(item.Event));
    }
}

void TGoogleEventStore::ApplyCalendarMember(const std::string& name, std::string_view value) {
    Document parsed = Document::parse(value.begin(), value.end());
    if (calendar_[name] != parsed) {
        calendar_[name] = std::move(parsed);
        changed_ = true;
    }
}

void TGoogleEventStore::Put(const std::string& id, TStoredEvent event) {
    changed_ = true;
    if (const auto known = index_.find(id); known != index_.end()) {
        events_[known->second] = std::move(event);
        return;
    }
    index_.emplace(id, events_.size());
    events_.push_back(std::move(event));
}

void TGoogleEventStore::Remove(const std::string& id) {
    const auto known = index_.find(id);
    if (known != index_.end()) {
        events_[known->second].reset();
        index_.erase(known);
        changed_ = true;
    }
    // The series' exceptions go with it: alone they describe nothing.
    for (auto entry = index_.begin(); entry != index_.end();) {
        std::optional<TStoredEvent>& instance = events_[entry->second];
        if (instance->RecurringEventId == id) {
            instance.reset();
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
    return Compose();
}

std::string TGoogleEventStore::Compose() const {
    std::string document = calendar_.dump();
    std::size_t size = document.size() + 16;
    for (const std::optional<TStoredEvent>& event : events_) {
        size += event ? event->Text.size() + 1 : 0;
    }
    document.reserve(size);
    document.pop_back(); // the closing brace; the items follow the calendar's members
    document += document.size() > 1 ? ",\"items\":[" : "\"items\":[";
    bool first = true;
    for (const std::optional<TStoredEvent>& event : events_) {
        if (event) {
            document += first ? "" : ",";
            document += event->Text;
            first = false;
        }
    }
    document += "]}";
    return document;
}

std::unique_ptr<TmoGoogleCalendar> TGoogleEventStore::Calendar() const {
    const nlohmann::json calendar(calendar_);
    return std::make_unique<TmoGoogleCalendar>(&calendar);
}

std::unique_ptr<TmoGoogleEventList> TGoogleEventStore::Events() const {
    auto list = std::make_unique<TmoGoogleEventList>();
    TGoogleEventReader reader;
    for (const std::optional<TStoredEvent>& event : events_) {
        if (!event) {
            continue;
        }
        // One event that cannot be read (a malformed date-time, or a text only partly checked when its page came)
        // must not cost the calendar all the others.
        try {
            list->Add(reader.Read(event->Text));
        } catch (const std::exception& error) {
            GetLog().Warning(std::string(error.what()) + ": event left out");
        }
    }
    return list;
}

std::string TGoogleEventStore::ToFileText(const std::string& calendarId) const {
    const Document header = {{"version", kFileVersion},
                             {"calendarid", calendarId},
                             {"synctoken", SyncToken},
                             {"fullsyncat", FullSyncAt},
                             {"syncedat", SyncedAt}};
    std::string file = header.dump();
    file.pop_back();
    return file + ",\"document\":" + Compose() + "}";
}

TGoogleEventStore TGoogleEventStore::FromFileText(const std::string& text, const std::string& calendarId) {
    RequireJsonNesting(text, "the events store of " + calendarId);
    const auto damaged = [&calendarId](const std::string& what) {
        return std::runtime_error("the events store of " + calendarId + " " + what);
    };
    ondemand::parser parser;
    TPaddedText padded;
    std::optional<std::int64_t> version, fullSyncAt, syncedAt;
    std::string storedId, syncToken;
    std::optional<std::string_view> document;
    try {
        const simdjson::padded_string_view json = padded.Of(text);
        ondemand::document file = parser.iterate(json);
        std::optional<ondemand::object> top = TopLevelObject(file, json);
        if (!top) {
            throw damaged("is no JSON object");
        }
        for (ondemand::field member : *top) {
            const std::string_view name = member.unescaped_key();
            ondemand::value value = member.value();
            if (name == "version") {
                version = IntegerOrNothing(value);
            } else if (name == "calendarid") {
                storedId = TextOrEmpty(value);
            } else if (name == "synctoken") {
                syncToken = TextOrEmpty(value);
            } else if (name == "fullsyncat") {
                fullSyncAt = IntegerOrNothing(value);
            } else if (name == "syncedat") {
                syncedAt = IntegerOrNothing(value);
            } else if (name == "document") {
                ondemand::object object;
                if (value.get_object().get(object) == simdjson::SUCCESS) {
                    document = object.raw_json();
                }
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        throw damaged(std::string("is no JSON: ") + error.what());
    }
    if (version != kFileVersion) {
        throw damaged("has another layout");
    }
    if (storedId != calendarId) {
        throw damaged("belongs to another calendar");
    }
    if (!document) {
        throw damaged("holds no events document");
    }
    if (!fullSyncAt || !syncedAt) {
        throw damaged(std::string("lacks the time \"") + (fullSyncAt ? "syncedat" : "fullsyncat") + "\"");
    }
    TGoogleEventStore store;
    store.ApplyPage(*document);
    store.TakeChanged();
    store.SyncToken = syncToken;
    store.FullSyncAt = *fullSyncAt;
    store.SyncedAt = *syncedAt;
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
