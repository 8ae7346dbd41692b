/*
 * Removes from a series' expanded starts those that a changed instance replaces. The constructor
 * gathers the replaced starts by series Id once, so later changes to the list have no effect;
 * Starts then expands one event and filters the result through that index.
 */
#include "model/seriesoccurrences.h"

#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace pellmara {

namespace {

// Local moments of the same instant can differ by rounding in the last bits of a day number.
constexpr double kSameMoment = 0.5 * kOneSecond;

TDateTime OriginalStart(const EventTime& start) {
    // Both kinds of start become a TDateTime so that they can be compared with expanded starts.
    return start.AllDay ? DateOf(start.Date) : start.DateTime;
}

} // namespace

SeriesOccurrences::SeriesOccurrences(const CalendarEventList& events) {
    for (const auto& event : events) {
        if (!event->RecurringEventId.empty() && event->OriginalStartTime) {
            replacedStarts_[event->RecurringEventId].push_back(OriginalStart(*event->OriginalStartTime));
        }
    }
}

DateArray SeriesOccurrences::Starts(const CalendarEvent& event, const RecurrenceWindow& window) const {
    DateArray starts;
    try {
        rule_.GetDates(starts, window, event);
    } catch (const RecurrenceError& error) {
        GetLog().Warning("event " + event.ICalUID + " gives no occurrences: " + error.what());
        return {};
    }
    // This check must come first, because IsReplaced looks the Id up with at(), which throws when
    // there is no entry.
    if (!event.Id.empty() && replacedStarts_.count(event.Id) != 0) {
        starts.erase(
            std::remove_if(starts.begin(), starts.end(), [&](TDateTime start) { return IsReplaced(event.Id, start); }),
            starts.end());
    }
    return starts;
}

bool SeriesOccurrences::IsReplaced(const std::string& seriesId, TDateTime start) const {
    const auto& replaced = replacedStarts_.at(seriesId);
    return std::any_of(replaced.begin(), replaced.end(),
                       [&](TDateTime original) { return std::fabs(original - start) < kSameMoment; });
}

} // namespace pellmara
