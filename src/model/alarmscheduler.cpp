#include "model/alarmscheduler.h"

#include "model/calendareventlist.h"
#include "model/occurrencekey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellmara {

namespace {

// Local moments of the same instant can differ by rounding in the last bits of a day number.
constexpr double kSameMoment = 0.5 * kOneSecond;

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

// The local moment `minutes` before the start in elapsed time, so that a lead time across a change of summer time
// is as long as it says.
TDateTime AlarmTimeOf(TDateTime start, int minutes) {
    if (minutes == 0) {
        return start;
    }
    return UtcToLocal(LocalToUtc(start) - minutes * kOneMinute);
}

double DurationOf(const CalendarEvent& event) {
    return event.End ? std::max(0.0, event.End->DateTime - event.Start->DateTime) : 0.0;
}

} // namespace

AlarmScheduler::AlarmScheduler(const CalendarInfo& calendar, const WallClock& clock,
                               std::optional<TDateTime> reportedThrough) {
    const TDateTime now = clock.Now();
    // Without a predecessor nothing is reported yet: what fell due while the program was off is still to come.
    reportedThrough_ = reportedThrough.value_or(now - kCatchUpDays);
    if (calendar.Events == nullptr) {
        return;
    }
    const CalendarEventList& events = *calendar.Events;
    occurrences_.emplace(events);
    for (const auto& event : events) {
        if (!event->Reminders || !event->Start || event->IsCancelled()) {
            continue;
        }
        auto reminders = PopupReminders(*event, calendar);
        if (reminders.empty()) {
            continue;
        }
        if (!event->IsRepeating()) {
            AddAlarms(*event, reminders, event->Start->DateTime, event->Start->DateTime + DurationOf(*event), {}, now);
            continue;
        }
        series_.push_back({event.get(), std::move(reminders), 0, DurationOf(*event)});
        series_.back().LeadDays = LongestLeadDays(series_.back().Reminders);
    }
    const TDateTime from = std::min(reportedThrough_, now);
    for (std::size_t index = 0; index < series_.size(); ++index) {
        Series& series = series_[index];
        // Each series reaches a little further than the one before, so that they roll forward on checks of their
        // own through the day rather than all on one.
        const double spread = kRollDays * static_cast<double>(index) / static_cast<double>(series_.size());
        Expand(series, from, now + kLookAheadDays + series.LeadDays + spread, now);
    }
    nextRoll_ =
        series_.empty() ? 0 : std::min_element(series_.begin(), series_.end(), [](const auto& a, const auto& b) {
                                  return a.RollAt < b.RollAt;
                              })->RollAt;
}

void AlarmScheduler::Expand(Series& series, TDateTime from, TDateTime to, TDateTime now) {
    const CalendarEvent& event = *series.Event;
    const DateArray starts = occurrences_->Starts(event, RecurrenceWindow(from, to, kOccurrenceBound));
    for (const TDateTime start : starts) {
        // A window cut short by the bound goes on from its last occurrence, which must not come twice.
        if (series.LastStart != 0 && start < series.LastStart + kSameMoment) {
            continue;
        }
        AddAlarms(event, series.Reminders, start, start + series.Duration, OccurrenceKey(start, event.Start->AllDay),
                  now);
        series.LastStart = start;
    }
    if (starts.size() >= kOccurrenceBound) {
        // A series of very many occurrences: go on once the last alarm built has been taken.
        series.ExpandedTo = starts.back();
        series.RollAt = starts.back() - series.LeadDays;
        return;
    }
    series.ExpandedTo = to;
    series.RollAt = to - series.LeadDays - (kLookAheadDays - kRollDays);
}

void AlarmScheduler::Roll(TDateTime now) {
    if (series_.empty() || now < nextRoll_) {
        return;
    }
    nextRoll_ = std::numeric_limits<double>::infinity();
    for (Series& series : series_) {
        if (now >= series.RollAt) {
            // After a long sleep the window starts no earlier than an alarm can still be handed out.
            const TDateTime from = std::max(series.ExpandedTo, now - kCatchUpDays);
            Expand(series, from, std::max(series.ExpandedTo + kRollDays, now + kLookAheadDays + series.LeadDays), now);
        }
        nextRoll_ = std::min(nextRoll_, series.RollAt);
    }
}

void AlarmScheduler::AddAlarms(const CalendarEvent& event, const std::vector<const Reminder*>& reminders,
                               TDateTime occurrenceStart, TDateTime occurrenceEnd, const std::string& originalStart,
                               TDateTime now) {
    for (const Reminder* reminder : reminders) {
        DueAlarm alarm{event.MessageId(), originalStart, AlarmTimeOf(occurrenceStart, reminder->Minutes),
                       occurrenceStart, occurrenceEnd};
        if (alarm.AlarmTime > reportedThrough_ && !IsStale(alarm, now)) {
            nextDue_ = std::min(nextDue_, alarm.AlarmTime);
            alarmList_.push_back(std::move(alarm));
        }
    }
}

void AlarmScheduler::UpdateNextDue() {
    nextDue_ = std::numeric_limits<double>::infinity();
    for (const DueAlarm& alarm : alarmList_) {
        nextDue_ = std::min(nextDue_, alarm.AlarmTime);
    }
}

bool AlarmScheduler::IsStale(const DueAlarm& alarm, TDateTime now) {
    const double late = now - alarm.AlarmTime;
    return late > kCatchUpDays || (late > kLateMinutes * kOneMinute && alarm.EventEnd <= now);
}

std::vector<DueAlarm> AlarmScheduler::TakeDueAlarms(TDateTime now) {
    Roll(now);
    reportedThrough_ = std::max(reportedThrough_, now);
    // Most checks find nothing due: they cost a comparison, not a pass over the alarms.
    if (now < nextDue_) {
        return {};
    }
    std::vector<DueAlarm> due;
    for (auto record = alarmList_.rbegin(); record != alarmList_.rend(); ++record) {
        if (record->AlarmTime <= now && !IsStale(*record, now)) {
            due.push_back(*record);
        }
    }
    alarmList_.erase(std::remove_if(alarmList_.begin(), alarmList_.end(),
                                    [now](const DueAlarm& record) { return record.AlarmTime <= now; }),
                     alarmList_.end());
    UpdateNextDue();
    return due;
}

} // namespace pellmara
