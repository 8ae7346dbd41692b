#pragma once
// The pending reminder alarms of one calendar's events: every "popup" reminder still to come. Single events give all
// of theirs at once; a repeating event is expanded some days ahead and rolled forward as time passes, each series on
// a day of its own, so that a calendar that never changes keeps reminding and no check expands every series at once.

#include "model/calendarevent.h"
#include "model/calendarinfo.h"
#include "model/duealarm.h"
#include "model/seriesoccurrences.h"
#include "platform/datetime.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

class AlarmScheduler {
public:
    // Builds the alarms of the calendar's events as of the clock's now. A scheduler that replaces another is given
    // the other's ReportedThrough(): then every alarm due after that moment is built, also one that fell due in
    // the moments before this build (it is reported at the next check, not lost), and none reported already is
    // built again. A first scheduler also builds the alarms that fell due in the last kCatchUpDays, while the
    // program was not running; TakeDueAlarms hands out those whose occurrence has not ended.
    AlarmScheduler(const CalendarInfo& calendar, const WallClock& clock,
                   std::optional<TDateTime> reportedThrough = std::nullopt);
    AlarmScheduler(const AlarmScheduler&) = delete;
    AlarmScheduler& operator=(const AlarmScheduler&) = delete;

    // Rolls the series forward that need it, then removes and returns the alarms due at `now` (alarm time not after
    // it), the last record first, leaving out the stale ones (see IsStale). The owner reports each; it calls this at
    // every check and once more just before it replaces the scheduler.
    std::vector<DueAlarm> TakeDueAlarms(TDateTime now);

    // Alarms due at or before this moment have been handed out.
    TDateTime ReportedThrough() const { return reportedThrough_; }

    const std::vector<DueAlarm>& AlarmList() const { return alarmList_; }

    // An alarm taken more than kLateMinutes after its time (the program was off or the machine asleep) is stale once
    // its occurrence has ended, and any alarm more than kCatchUpDays late is.
    static bool IsStale(const DueAlarm& alarm, TDateTime now);

    // Repeating events are expanded this far past now, plus the lead time of their reminders, and never less than
    // kLookAheadDays - kRollDays ahead: a series is expanded kRollDays further each time it gets that close.
    static constexpr double kLookAheadDays = 2.0;
    static constexpr double kRollDays = 1.0;
    static constexpr double kCatchUpDays = 0.5;
    static constexpr int kLateMinutes = 5;

private:
    struct Series {
        const CalendarEvent* Event = nullptr;
        std::vector<const Reminder*> Reminders;
        double LeadDays = 0;      // the longest lead time of Reminders
        double Duration = 0;      // of each occurrence
        TDateTime ExpandedTo = 0; // occurrences starting before this moment have their alarms built
        TDateTime LastStart = 0;  // the last occurrence built, 0 before any
        TDateTime RollAt = 0;     // when to expand further
    };

    // Builds the alarms of the series' occurrences from `from` to `to` (at most kOccurrenceBound of them) and sets
    // when it rolls next.
    void Expand(Series& series, TDateTime from, TDateTime to, TDateTime now);
    void Roll(TDateTime now);
    void UpdateNextDue();
    // Adds the alarms of one occurrence that are neither handed out already nor stale at now.
    void AddAlarms(const CalendarEvent& event, const std::vector<const Reminder*>& reminders, TDateTime occurrenceStart,
                   TDateTime occurrenceEnd, const std::string& originalStart, TDateTime now);

    TDateTime reportedThrough_;
    std::vector<DueAlarm> alarmList_;
    std::optional<SeriesOccurrences> occurrences_;
    std::vector<Series> series_;
    TDateTime nextRoll_ = 0;                                      // the earliest RollAt of series_; 0 without series
    TDateTime nextDue_ = std::numeric_limits<double>::infinity(); // the earliest AlarmTime of alarmList_
};

} // namespace pellmara
