/*
 * Turns an iCalendar text into a complete ProviderCache: events, calendar and alarms.
 */
#include "providers/common/icscache.h"

#include "providers/common/icsreader.h"

namespace pellmara {

ProviderCache BuildICalCache(std::string_view text, const WallClock& clock, const ReminderPolicy& reminders) {
    IcsDocument document = ReadICalendar(text);
    ProviderCache cache;
    cache.Events = std::move(document.Events);
    cache.Calendar = std::make_unique<CalendarInfo>();
    cache.Calendar->Summary = std::move(document.CalendarName);
    // The plain pointer stays valid when the cache is moved, since the list itself stays put.
    cache.Calendar->Events = cache.Events.get();
    // Applied before the scheduler is built from this calendar.
    reminders.Apply(*cache.Calendar);
    cache.Alarms = std::make_unique<AlarmScheduler>(*cache.Calendar, clock);
    return cache;
}

} // namespace pellmara
