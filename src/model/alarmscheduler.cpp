#include "model/alarmscheduler.h"

#include "model/calendareventlist.h"
#include "model/occurrencekey.h"
#include "model/seriesoccurrences.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellmara {

namespace {

// The popup reminders that apply to the event: the calendar's defaults when it says so, else its own.
std::vector<const Reminder*> PopupReminders(const CalendarEvent& event, const CalendarInfo& calendar) {
    const ReminderList* source = event.Reminders->UseDefault ? calendar.DefaultReminders.get() : event.Reminders.get();
    std::vector<const Reminder*> popups;
    if (source != nullptr) {
        for (const auto& reminder : *source) {
            if (reminder->Method == "popup") {
                popups.push_back(reminder.get());
            }
        }
    }
    return popups;
}

double LongestLeadDays(const std::vector<const Reminder*>& reminders) {
    int minutes = 0;
    for (const Reminder* reminder : reminders) {
        minutes = std::max(minutes, reminder->Minutes);
    }
    return minutes * kOneMinute;
}

} // namespace

AlarmScheduler::AlarmScheduler(const CalendarInfo& calendar, const WallClock& clock,
                               std::optional<TDateTime> reportedThrough)
    : calendar_(calendar) {
    const TDateTime now = clock.Now();
    // Without a predecessor nothing is reported yet, so an alarm due exactly now is still to come.
    reportedThrough_ = reportedThrough.value_or(std::nextafter(now, -std::numeric_limits<double>::infinity()));
    if (calendar.Events == nullptr) {
        return;
    }
    const CalendarEventList& events = *calendar.Events;
    const SeriesOccurrences occurrences(events);
    for (const auto& event : events) {
        if (!event->Reminders || !event->Start || event->IsCancelled()) {
            continue;
        }
        const auto reminders = PopupReminders(*event, calendar);
        if (reminders.empty()) {
            continue;
        }
        if (!event->IsRepeating()) {
            AddAlarms(*event, reminders, event->Start->DateTime, {});
            continue;
        }
        const RecurrenceWindow window(std::min(reportedThrough_, now),
                                      now + kLookAheadDays + LongestLeadDays(reminders), kOccurrenceBound);
        for (const TDateTime start : occurrences.Starts(*event, window)) {
            AddAlarms(*event, reminders, start, OccurrenceKey(start, event->Start->AllDay));
        }
    }
}

void AlarmScheduler::AddAlarms(const CalendarEvent& event, const std::vector<const Reminder*>& reminders,
                               TDateTime occurrenceStart, const std::string& originalStart) {
    for (const Reminder* reminder : reminders) {
        const TDateTime alarmTime = occurrenceStart - reminder->Minutes * kOneMinute;
        if (alarmTime > reportedThrough_) {
            alarmList_.push_back({event.MessageId(), originalStart, alarmTime, occurrenceStart});
        }
    }
}

std::vector<DueAlarm> AlarmScheduler::TakeDueAlarms(TDateTime now) {
    std::vector<DueAlarm> due;
    for (auto record = alarmList_.rbegin(); record != alarmList_.rend(); ++record) {
        if (record->AlarmTime <= now) {
            due.push_back(*record);
        }
    }
    alarmList_.erase(std::remove_if(alarmList_.begin(), alarmList_.end(),
                                    [now](const DueAlarm& record) { return record.AlarmTime <= now; }),
                     alarmList_.end());
    reportedThrough_ = std::max(reportedThrough_, now);
    return due;
}

} // namespace pellmara
