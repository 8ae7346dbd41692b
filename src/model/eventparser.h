#pragma once
// Writes the event message array a provider answers a request with: one JSON object per occurrence in the range.

#include "model/eventlist.h"
#include "platform/datetime.h"

#include <string>
#include <vector>

namespace pellmara {

class TmoEventParser {
public:
    // The range covers the days from rangeStart through rangeEnd, the last one whole.
    TmoEventParser(TDateTime rangeStart, TDateTime rangeEnd, const TEventList& events);

    // The compact JSON array text, one object per occurrence: events in list order, a series' occurrences ascending.
    // A single event is included when it starts within the range, however late it ends. Cancelled events give none.
    std::string BuildMessages() const;

    const TDateTime RangeStart;
    const TDateTime RangeEnd; // the first moment after the range
    const TEventList& Events; // borrowed

private:
    struct TOccurrence {
        const TEvent* Event;
        TDateTime Start;
    };

    // In message order: events in list order, a series' occurrences ascending.
    std::vector<TOccurrence> Occurrences() const;
};

} // namespace pellmara
