#pragma once
// The pending reminder alarms of one calendar's events: every "popup" reminder still to come, for single events and
// for the occurrences of repeating events over the next two days plus the longest lead time of their reminders.

#include "model/calendarevent.h"
#include "model/calendarinfo.h"
#include "platform/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct DueAlarm {
    std::string EventId;       // the event's Id (its ICalUID when it has none), as in the event messages
    std::string OriginalStart; // the occurrence of a repeating event (see OccurrenceKey); empty for a single event
    TDateTime AlarmTime = 0;   // local time the alarm falls due
    TDateTime EventStart = 0;  // local start of the occurrence the alarm is for
};

class AlarmScheduler {
public:
    // Builds the alarms of the calendar's events as of the clock's now. A scheduler that replaces another is given
    // the other's ReportedThrough(): then every alarm due after that moment is built, also one that fell due in
    // the moments before this build (it is reported at the next check, not lost), and none reported already is
    // built again. A first scheduler builds the alarms due at now or later.
    AlarmScheduler(const CalendarInfo& calendar, const WallClock& clock,
                   std::optional<TDateTime> reportedThrough = std::nullopt);

    // Removes and returns the alarms due at `now` (alarm time not after it), the last record first. The owner
    // reports each; it calls this at every check and once more just before it replaces the scheduler.
    std::vector<DueAlarm> TakeDueAlarms(TDateTime now);

    // Alarms due at or before this moment have been handed out.
    TDateTime ReportedThrough() const { return reportedThrough_; }

    const std::vector<DueAlarm>& AlarmList() const { return alarmList_; }

    // Repeating events are expanded this far past now, plus the lead time of their reminders.
    static constexpr double kLookAheadDays = 2.0;

private:
    void AddAlarms(const CalendarEvent& event, const std::vector<const Reminder*>& reminders, TDateTime occurrenceStart,
                   const std::string& originalStart);

    const CalendarInfo& calendar_;
    TDateTime reportedThrough_;
    std::vector<DueAlarm> alarmList_;
};

} // namespace pellmara
