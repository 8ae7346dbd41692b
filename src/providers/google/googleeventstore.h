#pragma once
// The events of one Google calendar as the Calendar API sent them, kept between passes so that a pass needs to ask
// only for what changed (a sync token), and kept on disk so that a start shows them before the network answers.

#include "platform/textpool.h"
#include "providers/common/calendarfilecache.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellmara {

class GoogleCalendar;
class JsonEventList;

// The events are kept as their compact JSON texts, read once per page and never held as a document. Once the texts
// are in the store's file they can be let go (ReleaseTexts): then only a fingerprint of each stays, which tells an
// event listed again as it was, and the texts are taken back from the file when all are needed again.
class GoogleEventStore {
public:
    // Takes one events page (a JSON object's text): its top-level members (but "items" and the page and sync
    // tokens) become the calendar's; each item replaces the event with its "id" or is added after the others. A
    // cancelled event is removed with the instances of its series; a cancelled instance of a series (it names its
    // "recurringEventId") is kept, since it is what removes that occurrence. Items without a text "id" are left out.
    // Throws std::runtime_error naming what failed for a page that is no JSON object; the store is then unchanged
    // up to the item that failed.
    void ApplyPage(std::string_view page);

    // Whether the last ApplyPage calls since the last TakeChanged changed anything. An item that comes again as it
    // is kept changes nothing.
    bool TakeChanged();

    // A full sync lists every event: BeginFullSync, then every page of the listing through ApplyPage, then
    // EndFullSync, which removes the events and calendar members the listing no longer holds. So an unchanged
    // calendar's full sync changes nothing and its events keep their memory. CancelFullSync, after a listing that
    // failed part of the way, keeps everything (the pages applied so far stay applied).
    void BeginFullSync();
    void EndFullSync();
    void CancelFullSync();
    // During a full sync: how many held events the listing has held so far.
    int ListedCount() const;

    // Lets the events' texts go, keeping their fingerprints; for a store whose file holds them.
    void ReleaseTexts();
    // Whether every event's text is held (the reads below need them all).
    bool HoldsAllTexts() const { return releasedTexts_ == 0; }
    // Takes back each released text from the store read from the file, where its event there has the same
    // fingerprint; whether every text is held now.
    bool RestoreTexts(const GoogleEventStore& stored);

    // The events document: the calendar's members and "items" with the events in the order they came. Throws
    // std::logic_error when a text is not held, as do Events, ToFileText and FilePieces.
    std::string DocumentText() const;
    int Count() const { return static_cast<int>(index_.size()); }

    // The calendar of the document's top level, without events.
    std::unique_ptr<GoogleCalendar> Calendar() const;
    // The events in the order they came, each read from its text; an event that cannot be read (a malformed
    // date-time or JSON) is left out with a warning in the log.
    std::unique_ptr<JsonEventList> Events() const;

    // The file text: the calendar id, the sync state and the document. Throws std::runtime_error when the text is no
    // store of that calendar (damaged, written by another version, or for another calendar).
    std::string ToFileText(const std::string& calendarId) const;
    // The file text as pieces that, joined, make ToFileText: views into the store and into owned, which must
    // outlive them as the store must. The events are not copied.
    std::vector<std::string_view> FilePieces(const std::string& calendarId, std::deque<std::string>& owned) const;
    // With events, the file's events are also built into it (an event that cannot be read is left out with a warning
    // in the log) during the one walk over the text, and the store holds none of their texts: the file does (see
    // ReleaseTexts).
    static GoogleEventStore FromFileText(const std::string& text, const std::string& calendarId,
                                         JsonEventList* events = nullptr);

    std::string SyncToken;       // asks for the changes since the pass that gave it; empty: a full sync is needed
    std::int64_t FullSyncAt = 0; // when the last full sync finished, seconds since 1970 (UTC)
    std::int64_t SyncedAt = 0;   // when the last sync of any kind finished, seconds since 1970 (UTC)

    struct StoredEvent {
        std::string RecurringEventId; // of a changed or cancelled instance: the series it belongs to
        std::string_view Text; // compact JSON, in the store's pool (in a page item: the page's); empty once released
        std::size_t Fingerprint = 0; // of Text: its hash and size
    };
    // One item of a page, read.
    struct PageItem {
        std::string Id;
        bool Cancelled = false;
        StoredEvent Event;
    };

private:
    // Reads a page's members off the parser (defined beside it).
    class PageWalk;

    void ApplyItem(PageItem item);
    // The events document as pieces, as FilePieces.
    void AddDocumentPieces(std::vector<std::string_view>& pieces, std::deque<std::string>& owned) const;
    void ApplyCalendarMember(const std::string& name, std::string_view value);
    void Put(const std::string& id, StoredEvent event);
    // Keeps the event's text in the pool, or lets it go while texts are not held (a file being read with its events).
    void Hold(StoredEvent& event);
    void RequireAllTexts() const;
    // Empties the slot.
    void Forget(std::optional<StoredEvent>& slot);
    // Moves the held texts into a new pool, leaving the dropped ones behind.
    void CompactTexts();
    void Remove(const std::string& id);

    nlohmann::ordered_json calendar_ = nlohmann::ordered_json::object();
    // Events in arrival order; a removed one leaves an empty slot behind, so that positions in index_ stay valid.
    std::vector<std::optional<StoredEvent>> events_;
    std::unordered_map<std::string, std::size_t> index_;
    bool changed_ = false;
    std::size_t releasedTexts_ = 0; // events whose text is not held
    TextPool texts_;
    bool holdTexts_ = true;
    // During a full sync: per slot of events_, whether the listing held it; and the calendar members it held.
    bool fullSync_ = false;
    std::vector<bool> listed_;
    std::set<std::string> listedMembers_;
};

// The stores of the Google calendars, one file each in the calendar file cache.
class StoredGoogleEvents {
public:
    explicit StoredGoogleEvents(std::filesystem::path folder);
    static std::filesystem::path DefaultFolder() { return CalendarFileCache::DefaultFolder(); }

    // The store saved for the calendar; nothing when there is none, or when it cannot be read or is damaged (then it
    // is logged, and the next save replaces it). With events, they are built as the file is read (see FromFileText).
    std::optional<GoogleEventStore> Load(const std::string& calendarId, JsonEventList* events = nullptr) const;
    // Written atomically, private; the folder is made first. Throws std::runtime_error naming the file.
    void Save(const std::string& calendarId, const GoogleEventStore& store) const;
    // Removes the files of every calendar but those; a file that cannot be removed is logged and left.
    void KeepOnly(const std::vector<std::string>& calendarIds) const;

    std::filesystem::path FileOf(const std::string& calendarId) const;

    // A saved store larger than this is taken for damaged rather than read.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

private:
    CalendarFileCache files_;
};

} // namespace pellmara
