#pragma once
// Occurrences of the events of one list as the user sees them: a changed instance (an event naming its series in
// RecurringEventId, with an OriginalStartTime) takes the place of the series' occurrence at that original start,
// and a cancelled instance removes it. A series whose recurrence cannot be read gives no occurrences and is logged,
// so it never stops the other events.

#include "model/calendareventlist.h"
#include "model/recurrenceexpander.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace pellmara {

class SeriesOccurrences {
public:
    explicit SeriesOccurrences(const CalendarEventList& events);

    // The local starts of the repeating event's occurrences in the window (From inclusive, To exclusive).
    DateArray Starts(const CalendarEvent& event, const RecurrenceWindow& window) const;

private:
    bool IsReplaced(const std::string& seriesId, TDateTime start) const;

    RecurrenceExpander rule_;
    std::unordered_map<std::string, std::vector<TDateTime>> replacedStarts_; // by series Id
};

} // namespace pellmara
