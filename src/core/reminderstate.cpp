/*
 * Remembers which reminders were shown, dismissed or snoozed, in a map that is loaded from a JSON
 * file at construction. Marking, dismissing and snoozing change only the map, so a change survives
 * a restart only once Save has run. A due snooze is handed out again at each query until the
 * reminder is marked shown, dismissed or snoozed anew. Save also prunes the map before it writes.
 */
#include "core/reminderstate.h"

#include "platform/jsondepth.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace pellmara {

namespace {

using Json = nlohmann::json;

// Load ignores a file with any other version, and the next Save then replaces it.
constexpr int kFormatVersion = 1;

// Members read with at() are required and throw when missing; those read with value() may be
// absent, as RecordToJson leaves out dismissed and snoozeduntil at their defaults.
ReminderRecord RecordFromJson(const Json& item) {
    ReminderRecord record;
    record.Key.CalendarId = item.at("calendar").get<std::string>();
    record.Key.EventId = item.at("event").get<std::string>();
    record.Key.OccurrenceStart = item.at("start").get<double>();
    record.Key.LeadMinutes = item.at("lead").get<int>();
    record.OriginalStart = item.value("original", std::string());
    record.OccurrenceEnd = item.at("end").get<double>();
    record.Dismissed = item.value("dismissed", false);
    record.SnoozedUntil = item.value("snoozeduntil", 0.0);
    // A NaN compares false with everything, so a record ending at NaN would never expire in Save,
    // and the sorts by time need a consistent order.
    if (!std::isfinite(record.Key.OccurrenceStart) || !std::isfinite(record.OccurrenceEnd) ||
        !std::isfinite(record.SnoozedUntil)) {
        throw std::invalid_argument("a reminder record holds a time that is no number");
    }
    return record;
}

Json RecordToJson(const ReminderRecord& record) {
    Json item = {{"calendar", record.Key.CalendarId},   {"event", record.Key.EventId},
                 {"start", record.Key.OccurrenceStart}, {"lead", record.Key.LeadMinutes},
                 {"original", record.OriginalStart},    {"end", record.OccurrenceEnd}};
    if (record.Dismissed) {
        item["dismissed"] = true;
    }
    if (record.SnoozedUntil != 0) {
        item["snoozeduntil"] = record.SnoozedUntil;
    }
    return item;
}

} // namespace

// The line breaks keep the parts apart: without them, calendar "a" with event "bc" would read the
// same as calendar "ab" with event "c".
std::string ReminderKey::Text() const {
    return CalendarId + '\n' + EventId + '\n' + std::to_string(ToUnixMilliseconds(OccurrenceStart) / 1000) + '\n' +
           std::to_string(LeadMinutes);
}

ReminderState::ReminderState(std::filesystem::path file)
    : file_(std::move(file)) {
    Load();
}

std::filesystem::path ReminderState::DefaultFile() {
    return UserStateHome() / "pellmara" / "reminders.json";
}

void ReminderState::Load() {
    if (IsMissing(file_)) {
        return;
    }
    try {
        const std::string text = ReadRegularFile(file_, kMaxFileBytes);
        RequireJsonNesting(text, "the reminder state " + file_.string());
        const Json document = Json::parse(text);
        if (document.at("version").get<int>() != kFormatVersion) {
            throw std::invalid_argument("unknown version");
        }
        // Filled apart from records_, so that one bad record leaves the state empty rather than
        // half loaded.
        std::map<std::string, ReminderRecord> records;
        for (const Json& item : document.at("reminders")) {
            ReminderRecord record = RecordFromJson(item);
            // The name is rebuilt from the key instead of being stored in the file; of two records
            // with the same name the later one stays.
            records[record.Key.Text()] = std::move(record);
        }
        records_ = std::move(records);
    } catch (const std::exception& error) {
        // Forgetting what was shown may repeat a reminder; refusing to start would miss them all.
        GetLog().Warning("the reminder state " + file_.string() + " is ignored and will be replaced: " + error.what());
    }
}

bool ReminderState::Known(const ReminderKey& key) const {
    return records_.count(key.Text()) != 0;
}

void ReminderState::MarkShown(const ReminderRecord& record) {
    ReminderRecord& kept = records_[record.Key.Text()];
    kept = record;
    // The record passed in may come from DueSnoozes with its snooze still set; kept as it is, it
    // would be due again at once.
    kept.Dismissed = false;
    kept.SnoozedUntil = 0;
}

void ReminderState::Dismiss(const std::string& reminderId) {
    const auto found = records_.find(reminderId);
    if (found != records_.end()) {
        // The record stays in the map, so Known still reports the reminder as shown.
        found->second.Dismissed = true;
        found->second.SnoozedUntil = 0;
    }
}

void ReminderState::Snooze(const std::string& reminderId, TDateTime until) {
    const auto found = records_.find(reminderId);
    if (found != records_.end()) {
        found->second.Dismissed = false;
        found->second.SnoozedUntil = until;
    }
}

std::vector<ReminderRecord> ReminderState::DueSnoozes(TDateTime now) const {
    std::vector<ReminderRecord> due;
    for (const auto& [text, record] : records_) {
        // The test for 0 is needed because 0, meaning not snoozed, would otherwise count as a time
        // long past.
        if (record.SnoozedUntil != 0 && record.SnoozedUntil <= now) {
            due.push_back(record);
        }
    }
    std::sort(due.begin(), due.end(),
              [](const ReminderRecord& a, const ReminderRecord& b) { return a.SnoozedUntil < b.SnoozedUntil; });
    return due;
}

void ReminderState::Save(TDateTime now) {
    for (auto record = records_.begin(); record != records_.end();) {
        // A snooze still ahead keeps its record however long ago the occurrence ended. Otherwise,
        // with now at 100.5, an end of 99.4 is dropped and one of exactly 99.5 is kept.
        const bool waiting = record->second.SnoozedUntil > now;
        record =
            !waiting && record->second.OccurrenceEnd < now - kKeepDays ? records_.erase(record) : std::next(record);
    }
    if (records_.size() > kMaxRecords) {
        std::vector<const ReminderRecord*> byEnd;
        for (const auto& [text, record] : records_) {
            byEnd.push_back(&record);
        }
        const auto excess = static_cast<std::ptrdiff_t>(records_.size() - kMaxRecords);
        // Moves the records with the earliest ends to the front without sorting the rest: of 2003
        // records, the first 3 are dropped. Only the end counts here, even for a snooze still
        // waiting.
        std::nth_element(byEnd.begin(), byEnd.begin() + excess, byEnd.end(),
                         [](const auto* a, const auto* b) { return a->OccurrenceEnd < b->OccurrenceEnd; });
        std::vector<std::string> dropped;
        for (auto item = byEnd.begin(); item != byEnd.begin() + excess; ++item) {
            dropped.push_back((*item)->Key.Text());
        }
        // Erasing by Text() finds the right entries because Load and MarkShown both file a record
        // under that name.
        for (const std::string& text : dropped) {
            records_.erase(text);
        }
    }
    Json items = Json::array();
    for (const auto& [text, record] : records_) {
        items.push_back(RecordToJson(record));
    }
    CreatePrivateFolder(file_.parent_path());
    WriteFileAtomically(file_, Json{{"version", kFormatVersion}, {"reminders", std::move(items)}}.dump(),
                        FileAccess::Private);
}

} // namespace pellmara
