/*
 * Turns iCalendar text into a provider cache: the calendar points at events the cache itself owns,
 * and the alarms come last because they are built from that calendar.
 */
#include "ical/icalcache.h"

#include "ical/icalreader.h"

namespace pellmara {

TProviderCache BuildICalCache(std::string_view text, const IClock& clock) {
    TICalDocument document = ReadICalendar(text);
    TProviderCache cache;
    cache.Events = std::move(document.Events);
    cache.Calendar = std::make_unique<TCalendar>();
    cache.Calendar->Summary = std::move(document.CalendarName);
    cache.Calendar->Events = cache.Events.get();
    cache.Alarms = std::make_unique<TmoAlarmEvents>(*cache.Calendar, clock);
    return cache;
}

} // namespace pellmara
