/*
 * Collects the occurrences of a list of events that touch a range of whole days. Single events are
 * tested against the range directly; repeating ones are first expanded by SeriesOccurrences within
 * a window, and their starts then take the same test. The spans point into the borrowed list, so
 * its events must outlive the results.
 */
#include "model/rangeoccurrences.h"

#include "model/occurrencekey.h"
#include "model/recurrencevalues.h"
#include "model/seriesoccurrences.h"
#include "platform/log.h"

#include <algorithm>
#include <optional>

namespace pellmara {

TDateTime LastDay(TDateTime start, TDateTime end) {
    const std::int64_t firstDay = FloorDiv(ToSeconds(start), kSecondsInDay);
    // One second back puts an end at midnight on the day before: 3 May 00:00 counts as 2 May. An
    // occurrence of no length at midnight would thus end before its first day, which the maximum
    // below prevents.
    const std::int64_t lastDay = FloorDiv(ToSeconds(end) - 1, kSecondsInDay);
    return FromSeconds(std::max(firstDay, lastDay) * kSecondsInDay);
}

RangeOccurrences::RangeOccurrences(TDateTime rangeStart, TDateTime rangeEnd, const CalendarEventList& events)
    : RangeStart(rangeStart)
    , RangeEnd(rangeEnd + 1)
    , Events(events) {}

std::vector<RangeOccurrences::OccurrenceSpan> RangeOccurrences::Occurrences() const {
    const SeriesOccurrences series(Events);
    std::vector<OccurrenceSpan> occurrences;
    const auto overlaps = [this](TDateTime start, TDateTime end) {
        // The middle test admits an occurrence of no length exactly at RangeStart, whose end is
        // not past it.
        return start < RangeEnd && (start >= RangeStart || end > RangeStart);
    };
    // Most series of a calendar last as long as each other: their window is converted to UTC once.
    std::optional<RecurrenceWindow> window;
    TDateTime windowLength = 0;
    for (const auto& event : Events) {
        if (!event->Start || !event->End || event->IsCancelled()) {
            continue;
        }
        const TDateTime start = event->Start->Date;
        const TDateTime length = std::max(0.0, event->End->Date - start);
        if (!event->IsRepeating()) {
            if (overlaps(start, start + length)) {
                const std::string originalStart = event->OriginalStartTime && !event->RecurringEventId.empty()
                                                      ? OriginalStartKey(*event->OriginalStartTime)
                                                      : std::string();
                occurrences.push_back({event.get(), start, start + length, originalStart});
            }
            continue;
        }
        // Occurrences that began before the range and still last into it count as well.
        if (!window || windowLength != length) {
            // Two above the bound: one place for an occurrence that ends exactly at RangeStart,
            // which the window can hold though it does not overlap, and one to reveal that the
            // bound is exceeded.
            window.emplace(RangeStart - length, RangeEnd, kOccurrenceBound + 2);
            windowLength = length;
        }
        std::size_t taken = 0;
        for (const TDateTime occurrence : series.Starts(*event, *window)) {
            if (!overlaps(occurrence, occurrence + length)) {
                continue;
            }
            if (taken == kOccurrenceBound) {
                GetLog().Warning("event " + event->MessageId() + " has more than " + std::to_string(kOccurrenceBound) +
                                 " occurrences in the requested days; the later ones are left out");
                break;
            }
            occurrences.push_back(
                {event.get(), occurrence, occurrence + length, OccurrenceKey(occurrence, event->Start->AllDay)});
            ++taken;
        }
    }
    return occurrences;
}

} // namespace pellmara
