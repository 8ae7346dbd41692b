#pragma once
// What the program remembers of the reminders it has shown, one record per occurrence and lead time: shown,
// dismissed, or snoozed until a moment. It lives in a small file (reminders.json in the user's state folder) that is
// written whole and atomically, readable by the user alone, so that a restart, a resync or an edit of the calendar
// neither repeats a reminder nor loses a snooze. Records of occurrences that ended over a day ago are dropped, and
// the number of records is bounded; a file that is damaged, too large or no regular file is ignored (and logged)
// and replaced at the next save.

#include "platform/datetime.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pellmara {

// One reminder of one occurrence: a moved occurrence (another start) or another lead time is another reminder.
struct ReminderKey {
    std::string CalendarId;
    std::string EventId;
    TDateTime OccurrenceStart = 0; // local
    int LeadMinutes = 0;

    // The record's name, to the second of the start.
    std::string Text() const;
};

struct ReminderRecord {
    ReminderKey Key;
    std::string OriginalStart; // as the provider names the occurrence (see OccurrenceKey)
    TDateTime OccurrenceEnd = 0;
    bool Dismissed = false;
    TDateTime SnoozedUntil = 0; // 0: not snoozed
};

class ReminderState {
public:
    static constexpr std::size_t kMaxRecords = 2000;
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
    // Records are kept this long after their occurrence ended.
    static constexpr double kKeepDays = 1.0;

    // Reads the records of file, if it can (see above).
    explicit ReminderState(std::filesystem::path file);

    // The user's state file: $XDG_STATE_HOME/pellmara/reminders.json.
    static std::filesystem::path DefaultFile();

    // Whether the reminder has been shown (dismissed and snoozed ones were).
    bool Known(const ReminderKey& key) const;
    // The reminder is on screen now (again, after a snooze).
    void MarkShown(const ReminderRecord& record);
    // The user closed the reminder named by its key's Text(); nothing happens for one never shown.
    void Dismiss(const std::string& reminderId);
    // The user wants the reminder again at that local time; nothing happens for one never shown.
    void Snooze(const std::string& reminderId, TDateTime until);
    // The snoozed reminders whose time has come at now, earliest first; each stays snoozed until MarkShown.
    std::vector<ReminderRecord> DueSnoozes(TDateTime now) const;

    // Drops the records of occurrences that ended more than kKeepDays before now, then the oldest occurrences
    // beyond kMaxRecords, and writes the file (its folder made private when missing). Throws std::runtime_error
    // naming the file when it cannot be written.
    void Save(TDateTime now);

    const std::map<std::string, ReminderRecord>& Records() const { return records_; }

private:
    void Load();

    std::filesystem::path file_;
    std::map<std::string, ReminderRecord> records_; // by ReminderKey::Text
};

} // namespace pellmara
