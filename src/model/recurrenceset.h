#pragma once
// Reading the recurrence lines of an event (RRULE, RDATE, EXDATE) as a provider sends them.

#include "model/recurrencevalues.h"
#include "model/rulereader.h"
#include "model/zonerules.h"

#include <optional>
#include <string>
#include <vector>

namespace pellmara {

// One RDATE or EXDATE value with the zone its TZID parameter names (none: UTC, a date, or the event's own zone).
struct ZonedDate {
    DateValue Value;
    std::optional<ZoneRules> Zone;
};

// RRULE ∪ RDATE − EXDATE, in whatever order the lines came.
struct RecurrenceSet {
    std::vector<RecurrenceRule> Rules;
    std::vector<ZonedDate> Dates;
    std::vector<ZonedDate> Exceptions;

    // Whether the set yields anything: an expanded rule or an RDATE. Lines of unsupported frequencies alone, or
    // exceptions alone, yield nothing (not even DTSTART).
    bool HasOccurrences() const;
};

// Property names ignore letter case; unknown properties are skipped. Throws RecurrenceError naming the line for
// a line that cannot be read.
RecurrenceSet ReadRecurrenceLines(const std::vector<std::string>& lines);

} // namespace pellmara
