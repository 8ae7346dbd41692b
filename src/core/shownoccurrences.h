#pragma once
// The occurrences a provider answers a request with, as the core files them.

#include "core/occurrence.h"
#include "model/calendareventlist.h"
#include "platform/datetime.h"

#include <string>

namespace pellmara {

// One Occurrence of the calendar per occurrence of the events overlapping the days first through last (both
// included), in the order of RangeOccurrences::Occurrences; the title without leading and trailing spaces and line
// breaks.
OccurrenceList ShownOccurrences(TDateTime first, TDateTime last, const CalendarEventList& events,
                                const std::string& calendarId);

} // namespace pellmara
