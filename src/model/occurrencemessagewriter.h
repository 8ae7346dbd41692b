#pragma once
// Writes the event message array a provider answers a request with: one JSON object per occurrence that overlaps
// the range.

#include "model/calendareventlist.h"
#include "platform/datetime.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pellmara {

class OccurrenceMessageWriter {
public:
    // The range covers the days from rangeStart through rangeEnd, the last one whole. The calendar id is written
    // into every message.
    OccurrenceMessageWriter(TDateTime rangeStart, TDateTime rangeEnd, const CalendarEventList& events,
                            std::string calendarId = {});

    // The compact JSON array text, one object per occurrence overlapping the range, also one that began before it:
    // events in list order, a series' occurrences ascending. Cancelled events give none; a series gives at most
    // kOccurrenceBound, the later ones are left out and logged.
    std::string BuildMessages() const;

    const TDateTime RangeStart;
    const TDateTime RangeEnd;        // the first moment after the range
    const CalendarEventList& Events; // borrowed
    const std::string CalendarId;

    struct OccurrenceSpan {
        const CalendarEvent* Event;
        TDateTime Start;
        TDateTime End;
        std::string OriginalStart; // see OccurrenceKey; empty for a single event
    };

    // In message order: events in list order, a series' occurrences ascending.
    std::vector<OccurrenceSpan> Occurrences() const;
};

} // namespace pellmara
