#pragma once
// What a provider answers the core from: the calendar, its events and their alarm scheduler that its worker built,
// replaced whole at each hand-over on the main thread.

#include "core/occurrence.h"
#include "model/alarmscheduler.h"
#include "model/calendareventlist.h"
#include "model/calendarinfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

// The cache one pass of a worker builds: a calendar, its events and their alarms.
struct ProviderCache {
    std::unique_ptr<CalendarEventList> Events;
    std::unique_ptr<CalendarInfo> Calendar; // its Events points to Events
    std::unique_ptr<AlarmScheduler> Alarms; // built for Calendar
};

// A calendar's events, its reminders handed out from one scheduler to the next without a loss or a repeat.
class HeldEvents {
public:
    // Whether a cache has been taken.
    bool Held() const { return cache_.Events != nullptr; }
    // The held calendar; nullptr while nothing is held.
    const CalendarInfo* Calendar() const { return cache_.Calendar.get(); }
    // The number of held events; 0 while nothing is held.
    int Count() const { return Held() ? cache_.Events->Count() : 0; }

    // Takes the fresh cache and leaves the previous one in its place (for the worker to free). Returns the alarms due
    // at now: first those the previous scheduler holds, while their events are still held, then those the fresh one
    // holds (missed while the program was off, or due since it was built). The fresh scheduler, built a moment ago,
    // drops what the previous one has handed out: no reminder is lost or repeated.
    std::vector<DueAlarm> Replace(ProviderCache& fresh, TDateTime now);
    // Removes and returns the alarms due at now (alarm time not after it), the last record first; none while nothing
    // is held.
    std::vector<DueAlarm> TakeDueAlarms(TDateTime now);
    // The occurrences of the days first through last, both included (see ShownOccurrences); none while nothing is
    // held.
    OccurrenceList Occurrences(TDateTime first, TDateTime last, const std::string& calendarId) const;
    // See CalendarEventList::GetEventDetails; none while nothing is held.
    std::optional<EventDetails> Details(const std::string& eventId, const std::string& originalStart) const;

private:
    ProviderCache cache_;
};

} // namespace pellmara
