/*
 * Keeps a calendar's events as compact JSON texts, brings them up to date page by page and stores
 * them in a file per calendar. ApplyPage puts or removes events as it reads them; BeginFullSync
 * and EndFullSync bracket a full sync, whose end drops what its pages did not list. index_ leads
 * from an id to a slot, and events_ and listed_ run parallel by slot. Texts may be released from
 * memory, but must be restored before the document, the file or the event list is built.
 */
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
    // An object or array is asked for its whole extent, because raw_json_token covers a single
    // token only, such as a string with its quotes.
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

// Tells two texts apart but for a chance of one in 2^64: their hash, mixed with their size.
std::size_t TextFingerprint(std::string_view text) {
    // std::hash promises equal results only within one run of the program, so a fingerprint is
    // made anew when a file is read and must not be saved.
    return std::hash<std::string_view>{}(text) ^ (text.size() * 0x9e3779b97f4a7c15u);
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
    // Reading the fields has moved the walk into the object; it must go back to the start for
    // raw_json to yield the whole item.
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
    // A view into compact, which the next item overwrites, so Put has to add the text to the pool
    // before another item is read. With the white space gone, the fingerprint also agrees between
    // a page and the file written from it.
    read.Event.Text = std::string_view(compact.data(), length);
    read.Event.Fingerprint = TextFingerprint(read.Event.Text);
    return read;
}

std::string Joined(const std::vector<std::string_view>& pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

std::string TextOrEmpty(ondemand::value value) {
    std::string_view text;
    return value.get_string().get(text) == simdjson::SUCCESS ? std::string(text) : std::string();
}

// A value of another type or out of range counts as absent, so FromFileText can refuse the file
// with a reason of its own.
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

struct TGoogleEventStore::TPageWalk {
    // The members of a page, its events applied one by one as they are read.
    static void Apply(TGoogleEventStore& store, ondemand::object& page) {
        std::string compact;
        for (ondemand::field member : page) {
            const std::string_view name = member.unescaped_key();
            if (name == "items") {
                ondemand::array items;
                if (member.value().get_array().get(items) != simdjson::SUCCESS) {
                    continue;
                }
                for (ondemand::value item : items) {
                    if (std::optional<TPageItem> read = ReadItem(item, compact)) {
                        store.ApplyItem(std::move(*read));
                    }
                }
            } else if (name != "nextPageToken" && name != "nextSyncToken") {
                // The two tokens steer the paging and are no part of the calendar, so they are
                // left out; the other members are kept as the calendar's own.
                store.ApplyCalendarMember(std::string(name), RawJson(member.value()));
            }
        }
    }
};

// Items take effect while the page is being read, so when reading ends in an error, those before
// that place stay applied.
void TGoogleEventStore::ApplyPage(std::string_view page) {
    RequireJsonNesting(page, "the events page");
    TJsonTextWalk walk;
    try {
        std::optional<ondemand::object> top = walk.TopObject(page);
        if (!top) {
            throw std::runtime_error("the events page is no JSON object");
        }
        TPageWalk::Apply(*this, *top);
    } catch (const simdjson::simdjson_error& error) {
        throw std::runtime_error(std::string("the events page cannot be read: ") + error.what());
    }
}

void TGoogleEventStore::ApplyItem(TPageItem item) {
    // A cancelled event on its own is deleted. A cancelled instance of a series is kept, because
    // it is what tells that the series skips that occurrence.
    if (item.Cancelled && item.Event.RecurringEventId.empty()) {
        Remove(item.Id);
    } else {
        Put(item.Id, std::move(item.Event));
    }
}

void TGoogleEventStore::ApplyCalendarMember(const std::string& name, std::string_view value) {
    if (fullSync_) {
        // Noted even when the value is unchanged, as EndFullSync removes the members that were not
        // listed.
        listedMembers_.insert(name);
    }
    Document parsed = Document::parse(value.begin(), value.end());
    if (calendar_[name] != parsed) {
        calendar_[name] = std::move(parsed);
        changed_ = true;
    }
}

// A known event with the same fingerprint and series keeps its slot untouched, a changed one is
// replaced in its slot, and a new one is appended. Updates therefore do not disturb the order of
// the events.
void TGoogleEventStore::Put(const std::string& id, TStoredEvent event) {
    if (const auto known = index_.find(id); known != index_.end()) {
        std::optional<TStoredEvent>& slot = events_[known->second];
        if (slot->Fingerprint != event.Fingerprint || slot->RecurringEventId != event.RecurringEventId) {
            // An empty text is one that ReleaseTexts counted as missing; the new text fills that
            // gap, so the count falls by one.
            releasedTexts_ -= slot->Text.empty() ? 1 : 0;
            texts_.Drop(slot->Text);
            event.Text = texts_.Add(event.Text);
            slot = std::move(event);
            changed_ = true;
            if (texts_.WorthCompacting()) {
                CompactTexts();
            }
        }
        if (fullSync_) {
            // An unchanged event counts as listed too, or the end of the full sync would remove
            // it.
            listed_[known->second] = true;
        }
        return;
    }
    changed_ = true;
    event.Text = texts_.Add(event.Text);
    // The id gets the slot that push_back is about to fill, so the size is read first; listed_
    // then grows along to stay parallel.
    index_.emplace(id, events_.size());
    events_.push_back(std::move(event));
    listed_.push_back(fullSync_);
}

void TGoogleEventStore::Remove(const std::string& id) {
    const auto known = index_.find(id);
    if (known != index_.end()) {
        Forget(events_[known->second]);
        // The slot stays behind empty, so the slot numbers index_ holds for other events remain
        // right; EndFullSync closes such gaps.
        index_.erase(known);
        changed_ = true;
    }
    // The series' exceptions go with it: alone they describe nothing.
    for (auto entry = index_.begin(); entry != index_.end();) {
        std::optional<TStoredEvent>& instance = events_[entry->second];
        if (instance->RecurringEventId == id) {
            Forget(instance);
            entry = index_.erase(entry);
            changed_ = true;
        } else {
            ++entry;
        }
    }
}

// The slot must be filled on entry and is empty afterwards. The caller has to take the id out of
// index_, whose entries are followed without a check.
void TGoogleEventStore::Forget(std::optional<TStoredEvent>& slot) {
    releasedTexts_ -= slot->Text.empty() ? 1 : 0;
    texts_.Drop(slot->Text);
    slot.reset();
}

// Ids, series and fingerprints stay, so pages can still be applied: an event that comes back
// unchanged is recognised without its text. The views are emptied before the pool they point into
// is cleared.
void TGoogleEventStore::ReleaseTexts() {
    for (std::optional<TStoredEvent>& event : events_) {
        if (event && !event->Text.empty()) {
            event->Text = {};
            ++releasedTexts_;
        }
    }
    texts_.Clear();
}

// Adds the texts still in use to a new pool and points the events at it. The old pool is replaced
// only at the end, since the texts are read from it until then.
void TGoogleEventStore::CompactTexts() {
    TTextPool compacted;
    for (std::optional<TStoredEvent>& event : events_) {
        if (event && !event->Text.empty()) {
            event->Text = compacted.Add(event->Text);
        }
    }
    texts_ = std::move(compacted);
}

bool TGoogleEventStore::RestoreTexts(const TGoogleEventStore& stored) {
    for (const auto& [id, slot] : index_) {
        TStoredEvent& event = *events_[slot];
        if (!event.Text.empty()) {
            continue;
        }
        const auto there = stored.index_.find(id);
        if (there == stored.index_.end()) {
            continue;
        }
        const TStoredEvent& storedEvent = *stored.events_[there->second];
        // The file may hold another state of the event, so its text is taken only when the
        // fingerprints agree. Otherwise the event stays released, and the result tells the caller
        // that texts are still lacking.
        if (storedEvent.Fingerprint == event.Fingerprint && !storedEvent.Text.empty()) {
            event.Text = texts_.Add(storedEvent.Text);
            --releasedTexts_;
        }
    }
    return HoldsAllTexts();
}

void TGoogleEventStore::RequireAllTexts() const {
    if (!HoldsAllTexts()) {
        throw std::logic_error("the texts of " + std::to_string(releasedTexts_) +
                               " stored events are not held; they must be restored from the file first");
    }
}

// Only clears the marks. Events that the pages do not mention stay until EndFullSync, so a sync
// given up through CancelFullSync does not lose them.
void TGoogleEventStore::BeginFullSync() {
    fullSync_ = true;
    listed_.assign(events_.size(), false);
    listedMembers_.clear();
}

void TGoogleEventStore::EndFullSync() {
    // Without a full sync under way no event is marked as listed, so going on would remove them
    // all.
    if (!fullSync_) {
        return;
    }
    fullSync_ = false;
    for (auto member = calendar_.begin(); member != calendar_.end();) {
        if (listedMembers_.contains(member.key())) {
            ++member;
        } else {
            member = calendar_.erase(member);
            changed_ = true;
        }
    }
    // Unlisted events go, and so do the empty slots removals left: the kept ones move up in their order.
    constexpr std::size_t kGone = static_cast<std::size_t>(-1);
    // With slot 0 listed, slot 1 empty, slot 2 unlisted and slot 3 listed, movedTo becomes 0,
    // gone, gone, 1, and index_ is then rewritten by it.
    std::vector<std::size_t> movedTo(events_.size(), kGone);
    std::vector<std::optional<TStoredEvent>> kept;
    kept.reserve(index_.size());
    for (std::size_t slot = 0; slot < events_.size(); ++slot) {
        if (events_[slot] && listed_[slot]) {
            movedTo[slot] = kept.size();
            kept.push_back(std::move(events_[slot]));
        } else if (events_[slot]) {
            Forget(events_[slot]);
            changed_ = true;
        }
    }
    for (auto entry = index_.begin(); entry != index_.end();) {
        if (movedTo[entry->second] == kGone) {
            entry = index_.erase(entry);
        } else {
            entry->second = movedTo[entry->second];
            ++entry;
        }
    }
    events_ = std::move(kept);
    listed_.assign(events_.size(), false);
    listedMembers_.clear();
}

// What the pages have already changed stays as it is; only the marks are dropped.
void TGoogleEventStore::CancelFullSync() {
    fullSync_ = false;
    listed_.assign(events_.size(), false);
    listedMembers_.clear();
}

// Reading the flag also resets it, so a caller whose save fails has to remember by itself that one
// is still due.
bool TGoogleEventStore::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

std::string TGoogleEventStore::DocumentText() const {
    std::deque<std::string> owned;
    std::vector<std::string_view> pieces;
    AddDocumentPieces(pieces, owned);
    return Joined(pieces);
}

// The pieces are views into owned and into the store's texts, so both must stay unchanged until
// the pieces have been used. A deque keeps its strings in place while more are added at the end,
// which a vector would not.
void TGoogleEventStore::AddDocumentPieces(std::vector<std::string_view>& pieces, std::deque<std::string>& owned) const {
    RequireAllTexts();
    std::string& members = owned.emplace_back(calendar_.dump());
    members.pop_back(); // the closing brace; the items follow the calendar's members
    // An object without members is down to its opening brace here, one character, and takes no
    // comma; one with members needs a comma before the items.
    members += members.size() > 1 ? ",\"items\":[" : "\"items\":[";
    pieces.reserve(pieces.size() + 2 * index_.size() + 2);
    pieces.emplace_back(members);
    bool first = true;
    for (const std::optional<TStoredEvent>& event : events_) {
        if (event) {
            if (!first) {
                pieces.emplace_back(",");
            }
            pieces.emplace_back(event->Text);
            first = false;
        }
    }
    pieces.emplace_back("]}");
}

std::unique_ptr<TmoGoogleCalendar> TGoogleEventStore::Calendar() const {
    // Needs no event texts, so it works after ReleaseTexts too.
    const nlohmann::json calendar(calendar_);
    return std::make_unique<TmoGoogleCalendar>(&calendar);
}

std::unique_ptr<TmoGoogleEventList> TGoogleEventStore::Events() const {
    RequireAllTexts();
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
    std::deque<std::string> owned;
    return Joined(FilePieces(calendarId, owned));
}

std::vector<std::string_view> TGoogleEventStore::FilePieces(const std::string& calendarId,
                                                            std::deque<std::string>& owned) const {
    const Document header = {{"version", kFileVersion},
                             {"calendarid", calendarId},
                             {"synctoken", SyncToken},
                             {"fullsyncat", FullSyncAt},
                             {"syncedat", SyncedAt}};
    std::string& opening = owned.emplace_back(header.dump());
    // The closing brace gives way to the document, which is added as ready text instead of being
    // parsed and dumped once more; the last piece puts the brace back.
    opening.pop_back();
    opening += ",\"document\":";
    std::vector<std::string_view> pieces{opening};
    AddDocumentPieces(pieces, owned);
    pieces.emplace_back("}");
    return pieces;
}

TGoogleEventStore TGoogleEventStore::FromFileText(const std::string& text, const std::string& calendarId) {
    RequireJsonNesting(text, "the events store of " + calendarId);
    const auto damaged = [&calendarId](const std::string& what) {
        return std::runtime_error("the events store of " + calendarId + " " + what);
    };
    TJsonTextWalk walk;
    std::optional<std::int64_t> version, fullSyncAt, syncedAt;
    std::string storedId, syncToken;
    bool document = false;
    // The document's events are applied as the walk meets them: the file is read once.
    TGoogleEventStore store;
    try {
        std::optional<ondemand::object> top = walk.TopObject(text);
        if (!top) {
            throw damaged("is no JSON object");
        }
        // The members may come in any order, so the checks wait until the whole text is read; when
        // one fails, the store filled so far is discarded.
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
                    TPageWalk::Apply(store, object);
                    document = true;
                }
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        throw damaged(std::string("is no JSON: ") + error.what());
    }
    // A missing version is an empty optional, which compares unequal, so such a file is refused as
    // well.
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
    // Applying the document raised the changed flag, but a store just read has nothing new to
    // save.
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
    // The hash gives a name of fixed length in plain hexadecimal digits, whatever characters the
    // id holds. The id cannot be read back from it, so the file carries the id for FromFileText to
    // check.
    return folder_ / (HexDigest(calendarId) + kFileSuffix);
}

std::optional<TGoogleEventStore> TGoogleEventCache::Load(const std::string& calendarId) const {
    const fs::path file = FileOf(calendarId);
    // A missing file goes unlogged, while one that cannot be read is logged; the caller gets
    // nothing in both cases.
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
    // Holds the strings that the pieces view until the write is done.
    std::deque<std::string> owned;
    WriteFileAtomically(FileOf(calendarId), store.FilePieces(calendarId, owned), FileAccess::Private);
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
        // Files without the store's suffix are left alone, whatever else the folder is used for.
        if (!name.string().ends_with(kFileSuffix) || kept.contains(name)) {
            continue;
        }
        // remove also returns false when the file is already gone; only a set error makes that a
        // failure.
        if (!fs::remove(entry.path(), error) && error) {
            GetLog().Warning("cannot remove the stored events " + entry.path().string() + ": " + error.message());
        }
    }
}

} // namespace pellmara
