#pragma once
// The occurrences of a calendar's events in a range of days: what a provider answers a request with.

#include "model/calendareventlist.h"
#include "platform/datetime.h"

#include <string>
#include <vector>

namespace pellmara {

class RangeOccurrences {
public:
    // The range covers the days from rangeStart through rangeEnd, the last one whole.
    RangeOccurrences(TDateTime rangeStart, TDateTime rangeEnd, const CalendarEventList& events);

    const TDateTime RangeStart;
    const TDateTime RangeEnd;        // the first moment after the range
    const CalendarEventList& Events; // borrowed

    struct OccurrenceSpan {
        const CalendarEvent* Event;
        TDateTime Start;
        TDateTime End;
        std::string OriginalStart; // see OccurrenceKey; empty for a single event
    };

    // One span per occurrence overlapping the range, also one that began before it: events in list order, a
    // series' occurrences ascending. Cancelled events give none; a series gives at most kOccurrenceBound, the later
    // ones are left out and logged.
    std::vector<OccurrenceSpan> Occurrences() const;
};

// The last day an occurrence covers: the day its end falls on, or the day before when it ends at midnight (an
// all-day event's end is the next day's midnight). Never before its first day.
TDateTime LastDay(TDateTime start, TDateTime end);

} // namespace pellmara
