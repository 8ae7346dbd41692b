#pragma once
// The occurrences of a calendar's events in the January 2026 grid as comparable lines, shared by the fixture table
// and the differential test.

#include "model/rangeoccurrences.h"
#include "platform/datetime.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pellmara::test {

inline std::string Stamp(TDateTime moment) {
    const DateParts date = DecodeDate(moment);
    const TimeParts time = DecodeTime(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.year, date.month, date.day, time.hour,
                  time.minute);
    return text;
}

// "start → end title" of every occurrence a provider answers for the grid of 29 December 2025 to
// 8 February 2026, all-day ones marked with a star.
inline std::vector<std::string> OccurrenceLines(const CalendarEventList& events) {
    const RangeOccurrences range(EncodeDate(2025, 12, 29), EncodeDate(2026, 2, 8), events);
    std::vector<std::string> lines;
    for (const auto& occurrence : range.Occurrences()) {
        lines.push_back(Stamp(occurrence.Start) + " → " + Stamp(occurrence.End) + " " + occurrence.Event->Summary +
                        (occurrence.Event->Start->AllDay ? " *" : ""));
    }
    return lines;
}

} // namespace pellmara::test
