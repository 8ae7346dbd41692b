#pragma once
// What a provider answers the core from: the calendar, its events and their alarm scheduler that its worker built,
// replaced whole at each hand-over on the main thread.

#include "model/alarmscheduler.h"
#include "model/calendar.h"
#include "model/eventlist.h"

#include <memory>
#include <string>
#include <vector>

namespace pellmara {

struct ProviderCache {
    std::unique_ptr<CalendarEventList> Events;
    std::unique_ptr<CalendarInfo> Calendar;    // its Events points to Events
    std::unique_ptr<AlarmScheduler> Alarms; // built for Calendar
};

// A calendar's events, its reminders handed out from one scheduler to the next without a loss or a repeat.
class HeldEvents {
public:
    bool Held() const { return cache_.Events != nullptr; }
    const CalendarInfo* Calendar() const { return cache_.Calendar.get(); }
    int Count() const { return Held() ? cache_.Events->Count() : 0; }

    // Takes the fresh cache and leaves the previous one in its place (for the worker to free). Returns the alarms
    // the previous scheduler holds due at now, for the caller to report; the fresh scheduler, built a moment ago,
    // hands out none of what the previous one has.
    std::vector<DueAlarm> Replace(ProviderCache& fresh, TDateTime now);
    // Removes and returns the alarms due at now (none while nothing is held).
    std::vector<DueAlarm> TakeDueAlarms(TDateTime now);
    // The event message array of the days first through last (see OccurrenceMessageWriter); "[]" while nothing is held.
    std::string Messages(TDateTime first, TDateTime last, const std::string& calendarId) const;
    // See CalendarEventList::GetEventText; empty while nothing is held.
    std::string EventText(const std::string& eventId, const std::string& originalStart) const;

private:
    ProviderCache cache_;
};

} // namespace pellmara
