/*
 * Builds calendar events, their changed and cancelled instances, and reminder lists in one call
 * each, so that a test states just the values it is about. Moment and Day make the start and end
 * times, TimedEvent and AllDayEvent build on them, and the instance helpers take the series they
 * belong to. CapturedLog swaps the program's log for a recorder during its lifetime, so tests can
 * look at the warnings.
 */
#pragma once
// Events and calendars for the builder and scheduler tests, filled the way a provider fills them.

#include "model/calendarevent.h"
#include "model/calendareventlist.h"
#include "model/calendarinfo.h"
#include "platform/datetime.h"
#include "platform/log.h"

#include <memory>
#include <string>
#include <vector>

namespace pellmara::test {

inline std::unique_ptr<EventTime> Moment(TDateTime local, const std::string& zone = "") {
    auto start = std::make_unique<EventTime>();
    start->Date = local;
    start->DateTime = local;
    start->TimeZone = zone;
    return start;
}

inline std::unique_ptr<EventTime> Day(TDateTime date) {
    auto start = Moment(date);
    start->AllDay = true;
    return start;
}

inline std::unique_ptr<CalendarEvent> TimedEvent(const std::string& id, TDateTime start, TDateTime end,
                                                 std::vector<std::string> lines = {}, const std::string& zone = "") {
    auto event = std::make_unique<CalendarEvent>();
    event->Id = id;
    event->ICalUID = id + "@google.com";
    event->Status = "confirmed";
    event->Summary = "Event " + id;
    event->Start = Moment(start, zone);
    event->End = Moment(end, zone);
    event->Recurrence.Lines = std::move(lines);
    return event;
}

inline std::unique_ptr<CalendarEvent> AllDayEvent(const std::string& id, TDateTime date,
                                                  std::vector<std::string> lines = {}) {
    // A TDateTime counts days, so date + 1 is the next midnight. The end is exclusive: an event on
    // 9 February ends on 10 February.
    auto event = TimedEvent(id, date, date + 1, std::move(lines));
    // TimedEvent has set times without the all-day mark, so both are replaced.
    event->Start = Day(date);
    event->End = Day(date + 1);
    return event;
}

// An instance of a series moved to another time: the API sends it with the series' UID and its original start.
inline std::unique_ptr<CalendarEvent> ChangedInstance(const CalendarEvent& series, TDateTime originalStart,
                                                      TDateTime start, TDateTime end) {
    // The id is the same for each changed instance of a series; a test with two of them has to
    // rename one.
    auto instance = TimedEvent(series.Id + "_changed", start, end);
    instance->ICalUID = series.ICalUID;
    instance->RecurringEventId = series.Id;
    // This is a timed original start. For an all-day series the caller replaces it with a Day, so
    // that it matches by date.
    instance->OriginalStartTime = Moment(originalStart);
    return instance;
}

// A cancelled instance: only its id, the series and the original start.
inline std::unique_ptr<CalendarEvent> CancelledInstance(const CalendarEvent& series, TDateTime originalStart) {
    auto instance = std::make_unique<CalendarEvent>();
    instance->Id = series.Id + "_cancelled";
    instance->Status = "cancelled";
    instance->RecurringEventId = series.Id;
    instance->OriginalStartTime = Moment(originalStart);
    return instance;
}

inline std::unique_ptr<ReminderList> Reminders(std::vector<Reminder> items, bool useDefault = false) {
    auto reminders = std::make_unique<ReminderList>();
    reminders->UseDefault = useDefault;
    for (auto& item : items) {
        reminders->Add(std::make_unique<Reminder>(item));
    }
    return reminders;
}

// Collects the warnings written to the log while it lives.
class CapturedLog {
public:
    CapturedLog()
        : previous_(ReplaceLog(std::make_unique<Recorder>(warnings_))) {}
    // The destructor body runs before the members are destroyed, so the recorder is out of the log
    // while the vector it writes to still exists.
    ~CapturedLog() { ReplaceLog(std::move(previous_)); }
    // The recorder refers to this object's own vector, so a copy would not receive the warnings.
    // Deleting the copy also rules out moving.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    class Recorder : public LogCustom {
    public:
        explicit Recorder(std::vector<std::string>& warnings)
            : warnings_(warnings) {}
        void Warning(const std::string& text) override { warnings_.push_back(text); }

    private:
        std::vector<std::string>& warnings_;
    };

    // Declared before previous_, because members are initialized in this order and the recorder is
    // given a reference to this vector while previous_ is being set.
    std::vector<std::string> warnings_;
    std::unique_ptr<LogCustom> previous_;
};

} // namespace pellmara::test
