#pragma once
// Writes the event message array a provider answers a request with: one JSON object per occurrence in the range.

#include "model/eventlist.h"
#include "platform/datetime.h"

#include <nlohmann/json.hpp>

namespace pellmara {

class TmoEventParser {
public:
    // The range covers the days from rangeStart through rangeEnd, the last one whole.
    TmoEventParser(TDateTime rangeStart, TDateTime rangeEnd, const TEventList& events);

    // Appends one object per occurrence: events in list order, a series' occurrences ascending. A single event is
    // included when it starts within the range, however late it ends. Cancelled events give none.
    void BuildMessages(nlohmann::ordered_json& messages) const;

    const TDateTime RangeStart;
    const TDateTime RangeEnd; // the first moment after the range
    const TEventList& Events; // borrowed

private:
    static nlohmann::ordered_json Message(const TEvent& event, TDateTime start, TDateTime end);
};

} // namespace pellmara
