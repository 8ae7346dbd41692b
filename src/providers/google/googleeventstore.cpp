/*
 * Keeps one calendar's events as compact JSON texts in numbered slots, with an index from event id
 * to slot. Pages of the API and stored files pass through the same walk, which puts, replaces or
 * removes events one by one. Between BeginFullSync and EndFullSync whatever the pages mention is
 * marked, and the end drops the rest. The texts can be released to save memory; writing the
 * document or building events then needs RestoreTexts first. The last part loads and saves a store
 * as one private file per calendar.
 */
#include "providers/google/googleeventstore.h"

#include "model/jsonevent.h"
#include "platform/jsondepth.h"
#include "platform/jsonscan.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/sparefile.h"
#include "providers/google/googlecalendar.h"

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

// A member's value as its JSON text, whatever its type.
std::string_view RawJson(ondemand::value value) {
    // An object or array has to be walked to find its end, since its token alone is just the
    // opening bracket. A scalar's token may carry trailing white space, which the parse in
    // ApplyCalendarMember skips.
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
    // std::hash may give other values in another build, so fingerprints are not written to the
    // file; they are computed anew from the texts on loading.
    return std::hash<std::string_view>{}(text) ^ (text.size() * 0x9e3779b97f4a7c15u);
}

// One item of a page as the store keeps it: nothing for an item that has no text "id".
std::optional<GoogleEventStore::PageItem> ReadItem(ondemand::object& object, std::string& compact) {
    JsonFields fields(object);
    GoogleEventStore::PageItem read;
    read.Id = fields.Text("id");
    read.Cancelled = fields.Text("status") == "cancelled";
    read.Event.RecurringEventId = fields.Text("recurringEventId");
    // Reading the fields moved the parser forward; the reset takes it back so that raw_json covers
    // the object from its opening brace.
    object.reset();
    const std::string_view text = object.raw_json();
    if (read.Id.empty()) {
        return std::nullopt;
    }
    // Minifying only takes white space out, so the source's size is room enough: the 13 characters
    // of { "id": "a" } become 10. An event sent with other spacing thus keeps its fingerprint.
    compact.resize(text.size());
    std::size_t length = 0;
    if (const simdjson::error_code error = simdjson::minify(text.data(), text.size(), compact.data(), length)) {
        throw simdjson::simdjson_error(error);
    }
    // The view points into the caller's buffer, which the next item overwrites; Hold must have
    // copied or dropped the text by then.
    read.Event.Text = std::string_view(compact.data(), length);
    read.Event.Fingerprint = TextFingerprint(read.Event.Text);
    return read;
}

std::string Joined(const std::vector<std::string_view>& pieces) {
    // Adding up the sizes first lets the text be allocated once instead of growing, and being
    // copied, again and again.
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

// A fraction, a quoted number or another type gives nothing, which FromFileText then treats like a
// missing member.
std::optional<std::int64_t> IntegerOrNothing(ondemand::value value) {
    std::int64_t number = 0;
    return value.get_int64().get(number) == simdjson::SUCCESS ? std::optional(number) : std::nullopt;
}

} // namespace

// Reads the members of a page or stored document into the store. built_ runs parallel to the
// store's slots, so a walk that builds must not span EndFullSync, which renumbers them.
class GoogleEventStore::PageWalk {
public:
    // With build, each item's event is built as it is read.
    explicit PageWalk(GoogleEventStore& store, bool build = false)
        : store_(store)
        , build_(build) {}

    // The members of a page, its events applied one by one as they are read.
    void Apply(ondemand::object& page) {
        // One buffer serves all items of the page and keeps its capacity, which saves an
        // allocation per event.
        std::string compact;
        for (ondemand::field member : page) {
            const std::string_view name = member.unescaped_key();
            if (name == "items") {
                ondemand::array items;
                if (member.value().get_array().get(items) != simdjson::SUCCESS) {
                    continue;
                }
                for (ondemand::value item : items) {
                    ondemand::object object;
                    if (item.get_object().get(object) == simdjson::SUCCESS) {
                        ApplyItem(object, compact);
                    }
                }
            } else if (name != "nextPageToken" && name != "nextSyncToken") {
                // The two tokens belong to a page, not to the calendar: stored as members, they
                // would make an otherwise unchanged calendar count as changed.
                store_.ApplyCalendarMember(std::string(name), RawJson(member.value()));
            }
        }
    }

    // The events built, in the store's slots, once every item is applied.
    void MoveBuiltInto(JsonEventList& events) {
        for (std::size_t slot = 0; slot < built_.size(); ++slot) {
            // Both tests are needed. After the items a, b and a cancelled "a", built_[0] still
            // holds the first event but slot 0 is empty, so only b is added; an unreadable event
            // has a slot but nothing built.
            if (store_.events_[slot] && built_[slot]) {
                events.Add(std::move(built_[slot]));
            }
        }
    }

private:
    void ApplyItem(ondemand::object& object, std::string& compact) {
        std::optional<PageItem> read = ReadItem(object, compact);
        if (!read) {
            return;
        }
        std::unique_ptr<JsonEvent> event;
        if (build_) {
            // ReadItem has consumed the object, so it is rewound for a second reading of its
            // fields.
            object.reset();
            JsonFields fields(object);
            // One event that cannot be read (a malformed date-time) must not cost the calendar all the others.
            try {
                event = JsonEvent::FromFields(fields, parts_);
            } catch (const std::invalid_argument& error) {
                // Only the event is left out: its text still goes into the store below. A simdjson
                // error is not caught here, as it breaks the walk through the rest of the text as
                // well.
                GetLog().Warning(std::string(error.what()) + ": event left out");
            }
        }
        // Copied because the next line moves the item away.
        const std::string id = read->Id;
        store_.ApplyItem(std::move(*read));
        if (build_) {
            built_.resize(store_.events_.size());
            // A cancelled item has no slot any more and its event is dropped. An id met twice
            // keeps its slot, and the later event replaces the earlier one.
            if (const auto slot = store_.index_.find(id); slot != store_.index_.end()) {
                built_[slot->second] = std::move(event);
            }
        }
    }

    GoogleEventStore& store_;
    const bool build_;
    EventParts parts_;
    std::vector<std::unique_ptr<JsonEvent>> built_;
};

// Items are applied while the page is still being read, so those before a JSON fault stay applied
// when this throws.
void GoogleEventStore::ApplyPage(std::string_view page) {
    RequireJsonNesting(page, "the events page");
    JsonTextWalk walk;
    try {
        std::optional<ondemand::object> top = walk.TopObject(page);
        if (!top) {
            throw std::runtime_error("the events page is no JSON object");
        }
        PageWalk(*this).Apply(*top);
    } catch (const simdjson::simdjson_error& error) {
        throw std::runtime_error(std::string("the events page cannot be read: ") + error.what());
    }
}

void GoogleEventStore::ApplyItem(PageItem item) {
    // A cancelled item that names a series is one occurrence taken out of it and must be kept, or
    // the series would show that occurrence again. Without a series the event itself is deleted.
    if (item.Cancelled && item.Event.RecurringEventId.empty()) {
        Remove(item.Id);
    } else {
        Put(item.Id, std::move(item.Event));
    }
}

void GoogleEventStore::ApplyCalendarMember(const std::string& name, std::string_view value) {
    // Noted even when the value is unchanged, since EndFullSync erases the members not noted.
    if (fullSync_) {
        listedMembers_.insert(name);
    }
    Document parsed = Document::parse(value.begin(), value.end());
    if (calendar_[name] != parsed) {
        calendar_[name] = std::move(parsed);
        changed_ = true;
    }
}

// A known event is replaced in its slot, so the order of events stays that of their first arrival.
void GoogleEventStore::Put(const std::string& id, StoredEvent event) {
    if (const auto known = index_.find(id); known != index_.end()) {
        // An id in index_ always leads to a filled slot, which is why the slot is used without a
        // test; whoever empties a slot must erase its entry too.
        std::optional<StoredEvent>& slot = events_[known->second];
        // Comparing fingerprints instead of texts lets a page be applied while the old texts are
        // released.
        if (slot->Fingerprint != event.Fingerprint || slot->RecurringEventId != event.RecurringEventId) {
            // A held text is at least an object with an id, so an empty one means released. The
            // old text leaves the count before Hold may add the new one.
            releasedTexts_ -= slot->Text.empty() ? 1 : 0;
            texts_.Drop(slot->Text);
            Hold(event);
            slot = std::move(event);
            changed_ = true;
            // Must follow the assignment: compacting keeps just the texts that slots point to, and
            // a new text not yet in its slot would be lost with the old pool.
            if (texts_.WorthCompacting()) {
                CompactTexts();
            }
        }
        // Unchanged events are marked too; otherwise EndFullSync would delete them.
        if (fullSync_) {
            listed_[known->second] = true;
        }
        return;
    }
    changed_ = true;
    Hold(event);
    // The size before push_back is the new event's slot: 0 for the first one. listed_ grows along
    // with events_, one mark per slot.
    index_.emplace(id, events_.size());
    events_.push_back(std::move(event));
    listed_.push_back(fullSync_);
}

// Moves the text from the caller's buffer into the pool, or drops and counts it while FromFileText
// builds the events directly.
void GoogleEventStore::Hold(StoredEvent& event) {
    if (holdTexts_) {
        event.Text = texts_.Add(event.Text);
    } else {
        event.Text = {};
        ++releasedTexts_;
    }
}

// The emptied slots stay in place so that the other slot numbers in index_ hold; EndFullSync
// closes the gaps. The id must not refer to a key of index_, since the erase would free it before
// the loop compares with it.
void GoogleEventStore::Remove(const std::string& id) {
    const auto known = index_.find(id);
    if (known != index_.end()) {
        Forget(events_[known->second]);
        index_.erase(known);
        changed_ = true;
    }
    // The series' exceptions go with it: alone they describe nothing.
    for (auto entry = index_.begin(); entry != index_.end();) {
        std::optional<StoredEvent>& instance = events_[entry->second];
        // Relies on ReadItem refusing empty ids: an empty id would match the empty
        // RecurringEventId of ordinary events and remove them.
        if (instance->RecurringEventId == id) {
            Forget(instance);
            entry = index_.erase(entry);
            changed_ = true;
        } else {
            ++entry;
        }
    }
}

// Erasing the index entry is left to the caller, which may be in the middle of iterating over
// index_.
void GoogleEventStore::Forget(std::optional<StoredEvent>& slot) {
    releasedTexts_ -= slot->Text.empty() ? 1 : 0;
    texts_.Drop(slot->Text);
    slot.reset();
}

// Ids, fingerprints and series ids stay, so pages can still be applied. The views are emptied
// along with the pool, as they would otherwise point to freed memory.
void GoogleEventStore::ReleaseTexts() {
    for (std::optional<StoredEvent>& event : events_) {
        if (event && !event->Text.empty()) {
            event->Text = {};
            ++releasedTexts_;
        }
    }
    texts_.Clear();
}

void GoogleEventStore::CompactTexts() {
    TextPool compacted;
    for (std::optional<StoredEvent>& event : events_) {
        if (event && !event->Text.empty()) {
            event->Text = compacted.Add(event->Text);
        }
    }
    // The old pool is given up only after the last copy is made. The new views rely on a moved
    // TextPool leaving its texts at their addresses.
    texts_ = std::move(compacted);
}

bool GoogleEventStore::RestoreTexts(const GoogleEventStore& stored) {
    for (const auto& [id, slot] : index_) {
        StoredEvent& event = *events_[slot];
        if (!event.Text.empty()) {
            continue;
        }
        const auto there = stored.index_.find(id);
        if (there == stored.index_.end()) {
            continue;
        }
        const StoredEvent& storedEvent = *stored.events_[there->second];
        // An event changed since the file was written has another fingerprint there; it stays
        // released and the result is false. With three released texts and two matches, one remains
        // counted.
        if (storedEvent.Fingerprint == event.Fingerprint && !storedEvent.Text.empty()) {
            event.Text = texts_.Add(storedEvent.Text);
            --releasedTexts_;
        }
    }
    return HoldsAllTexts();
}

// Without this check a released text would be written as nothing: two such events would give
// "items":[,], which is not JSON.
void GoogleEventStore::RequireAllTexts() const {
    if (!HoldsAllTexts()) {
        throw std::logic_error("the texts of " + std::to_string(releasedTexts_) +
                               " stored events are not held; they must be restored from the file first");
    }
}

// Nothing is removed yet, so CancelFullSync can still keep the old events if a page fails.
void GoogleEventStore::BeginFullSync() {
    fullSync_ = true;
    listed_.assign(events_.size(), false);
    listedMembers_.clear();
}

void GoogleEventStore::EndFullSync() {
    // Without a begun sync no event is marked, and going on would delete them all.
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
    // Maps old slots to new ones. With a, b and c in slots 0 to 2 and b not listed, it holds 0,
    // gone, 1: b leaves the index and c moves to slot 1.
    std::vector<std::size_t> movedTo(events_.size(), kGone);
    std::vector<std::optional<StoredEvent>> kept;
    kept.reserve(index_.size());
    for (std::size_t slot = 0; slot < events_.size(); ++slot) {
        if (events_[slot] && listed_[slot]) {
            movedTo[slot] = kept.size();
            kept.push_back(std::move(events_[slot]));
        } else if (events_[slot]) {
            // Returns the text to the pool and corrects the count of released texts. Closing gaps
            // alone does not set changed_, since the document stays the same.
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

// Drops only the marks: what the pages already changed stays, but nothing is removed for being
// unlisted.
void GoogleEventStore::CancelFullSync() {
    fullSync_ = false;
    listed_.assign(events_.size(), false);
    listedMembers_.clear();
}

// An event sent on two pages counts once, and one removed again does not count.
int GoogleEventStore::ListedCount() const {
    int listed = 0;
    for (std::size_t slot = 0; slot < events_.size(); ++slot) {
        listed += events_[slot] && listed_[slot] ? 1 : 0;
    }
    return listed;
}

// Reading clears the flag, so a caller whose save then fails must remember the change itself.
bool GoogleEventStore::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

std::string GoogleEventStore::DocumentText() const {
    std::deque<std::string> owned;
    std::vector<std::string_view> pieces;
    AddDocumentPieces(pieces, owned);
    return Joined(pieces);
}

// Appends views, not copies: they hold as long as the store is unchanged and owned lives. owned is
// a deque because adding to it leaves earlier strings where they are, and with them the views
// FilePieces has already taken.
void GoogleEventStore::AddDocumentPieces(std::vector<std::string_view>& pieces, std::deque<std::string>& owned) const {
    RequireAllTexts();
    std::string& members = owned.emplace_back(calendar_.dump());
    // {"summary":"Work"} becomes {"summary":"Work","items":[ while an empty {} shrinks to a single
    // brace and gets no comma.
    members.pop_back(); // the closing brace; the items follow the calendar's members
    members += members.size() > 1 ? ",\"items\":[" : "\"items\":[";
    // Three events need three texts, two commas, the opening and the end: 7 pieces, within the 8
    // reserved.
    pieces.reserve(pieces.size() + 2 * index_.size() + 2);
    // Taken only once members is complete, since appending could move its characters.
    pieces.emplace_back(members);
    bool first = true;
    for (const std::optional<StoredEvent>& event : events_) {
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

std::unique_ptr<GoogleCalendar> GoogleEventStore::Calendar() const {
    // Parentheses matter: braces could make an array holding the object. The copy dies on return,
    // so the pointer is good only during the constructor.
    const nlohmann::json calendar(calendar_);
    return std::make_unique<GoogleCalendar>(&calendar);
}

std::unique_ptr<JsonEventList> GoogleEventStore::Events() const {
    RequireAllTexts();
    auto list = std::make_unique<JsonEventList>();
    JsonEventReader reader;
    for (const std::optional<StoredEvent>& event : events_) {
        if (!event) {
            continue;
        }
        // One event that cannot be read (a malformed date-time, or a text only partly checked when its page came)
        // must not cost the calendar all the others.
        try {
            list->Add(reader.Read(event->Text));
        } catch (const std::exception& error) {
            // Each event is parsed from its own text here, so even a JSON fault costs only that
            // event.
            GetLog().Warning(std::string(error.what()) + ": event left out");
        }
    }
    return list;
}

std::string GoogleEventStore::ToFileText(const std::string& calendarId) const {
    std::deque<std::string> owned;
    return Joined(FilePieces(calendarId, owned));
}

std::vector<std::string_view> GoogleEventStore::FilePieces(const std::string& calendarId,
                                                           std::deque<std::string>& owned) const {
    const Document header = {{"version", kFileVersion},
                             {"calendarid", calendarId},
                             {"synctoken", SyncToken},
                             {"fullsyncat", FullSyncAt},
                             {"syncedat", SyncedAt}};
    std::string& opening = owned.emplace_back(header.dump());
    // The closing brace goes so that the document can follow as one more member; the last piece
    // puts it back.
    opening.pop_back();
    opening += ",\"document\":";
    std::vector<std::string_view> pieces{opening};
    AddDocumentPieces(pieces, owned);
    pieces.emplace_back("}");
    return pieces;
}

// With events given, the events are built during the walk and their texts are not held; without,
// the texts are held and nothing is built. The list is filled only after all checks, so a refused
// file leaves it as it was.
GoogleEventStore GoogleEventStore::FromFileText(const std::string& text, const std::string& calendarId,
                                                JsonEventList* events) {
    RequireJsonNesting(text, "the events store of " + calendarId);
    const auto damaged = [&calendarId](const std::string& what) {
        return std::runtime_error("the events store of " + calendarId + " " + what);
    };
    JsonTextWalk walk;
    std::optional<std::int64_t> version, fullSyncAt, syncedAt;
    std::string storedId, syncToken;
    bool document = false;
    // The document's events are applied (and built) as the walk meets them: the file is read once.
    GoogleEventStore store;
    store.holdTexts_ = events == nullptr;
    PageWalk documentWalk(store, events != nullptr);
    try {
        // A text read with room for the padding (see StoredGoogleEvents::Load) is not copied.
        std::optional<ondemand::object> top =
            text.capacity() >= text.size() + simdjson::SIMDJSON_PADDING
                ? walk.TopObject(simdjson::padded_string_view(text.data(), text.size(), text.capacity()))
                : walk.TopObject(text);
        if (!top) {
            throw damaged("is no JSON object");
        }
        // Members may come in any order, so the checks wait until the walk is over.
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
                    documentWalk.Apply(object);
                    document = true;
                }
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        throw damaged(std::string("is no JSON: ") + error.what());
    }
    // A missing version is unequal as well and is refused here.
    if (version != kFileVersion) {
        throw damaged("has another layout");
    }
    if (storedId != calendarId) {
        throw damaged("belongs to another calendar");
    }
    if (!document) {
        throw damaged("holds no events document");
    }
    // When both times are missing, "fullsyncat" is the one named.
    if (!fullSyncAt || !syncedAt) {
        throw damaged(std::string("lacks the time \"") + (fullSyncAt ? "syncedat" : "fullsyncat") + "\"");
    }
    // Applying the document set the changed flag, though the store now equals its file; clearing
    // it avoids a needless save.
    store.TakeChanged();
    // Texts of pages applied from now on are held again.
    store.holdTexts_ = true;
    if (events != nullptr) {
        documentWalk.MoveBuiltInto(*events);
    }
    store.SyncToken = syncToken;
    store.FullSyncAt = *fullSyncAt;
    store.SyncedAt = *syncedAt;
    return store;
}

StoredGoogleEvents::StoredGoogleEvents(fs::path folder)
    : files_(std::move(folder)) {}

fs::path StoredGoogleEvents::FileOf(const std::string& calendarId) const {
    return files_.FileOf(calendarId);
}

void StoredGoogleEvents::KeepOnly(const std::vector<std::string>& calendarIds) const {
    files_.KeepOnly(calendarIds);
}

std::optional<GoogleEventStore> StoredGoogleEvents::Load(const std::string& calendarId, JsonEventList* events) const {
    const fs::path file = FileOf(calendarId);
    // No file is the normal state of a calendar not saved before, so it gives no warning.
    if (IsMissing(file)) {
        return std::nullopt;
    }
    try {
        // The spare room lets the text be parsed in place. It is freed after this call, which is
        // fine because the pool holds copies.
        return GoogleEventStore::FromFileText(ReadRegularFileWithSpare(file, kMaxFileBytes, simdjson::SIMDJSON_PADDING),
                                              calendarId, events);
    } catch (const std::exception& error) {
        GetLog().Warning("the stored events of " + calendarId + " are ignored: " + error.what());
        return std::nullopt;
    }
}

void StoredGoogleEvents::Save(const std::string& calendarId, const GoogleEventStore& store) const {
    CreatePrivateFolder(files_.Folder());
    std::deque<std::string> owned;
    // The pieces are written without being joined, sparing a second copy of all events. They are
    // gathered before the write starts, so if texts are released the exception leaves the old file
    // intact for RestoreTexts.
    WriteFileAtomically(FileOf(calendarId), store.FilePieces(calendarId, owned), FileAccess::Private);
}

} // namespace pellmara
