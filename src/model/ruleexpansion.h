#pragma once

#include "model/rulereader.h"
#include "model/zonerules.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace pellmara {

// The series start and the part of the series wanted, on the event zone's wall clock.
struct ExpansionRange {
    std::int64_t StartWall = 0; // DTSTART
    bool AllDay = false;        // DTSTART is a date: occurrences are days at 00:00
    std::int64_t FirstWall = 0; // inclusive
    std::int64_t LastWall = 0;  // inclusive
    // The walk stops once it has kept Limit occurrences at or after LimitFromWall.
    std::size_t Limit = std::numeric_limits<std::size_t>::max();
    std::int64_t LimitFromWall = 0;
};

// Appends to `walls` the wall times of the rule's occurrences in [FirstWall, LastWall], in no particular order and
// DTSTART possibly twice. DTSTART is always the first occurrence and counts towards COUNT, whether the rule selects
// it or not (RFC 5545, 3.8.5.3). `zone` reads an UNTIL given in UTC.
void ExpandRule(const RecurrenceRule& rule, const ExpansionRange& range, const ZoneRules& zone,
                std::vector<std::int64_t>& walls);

} // namespace pellmara
