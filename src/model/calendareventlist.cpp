/*
 * Finds the event that a message names and hands it to DetailsOf. A changed instance is tried
 * first, since it replaces the series' own occurrence at that start. Failing that, a repeating
 * event is taken at the start read from the key, and otherwise the event as it stands, also when
 * the key gives no start.
 */
#include "model/calendareventlist.h"

#include "model/occurrencekey.h"

namespace pellmara {

std::optional<EventDetails> CalendarEventList::GetEventDetails(const std::string& eventId,
                                                               const std::string& originalStart) const {
    if (!originalStart.empty()) {
        if (const CalendarEvent* instance = FindChangedInstance(eventId, originalStart)) {
            return DetailsOf(*instance);
        }
    }
    const CalendarEvent* event = FindEvent(eventId);
    if (event == nullptr) {
        return std::nullopt;
    }
    if (event->IsRepeating() && !originalStart.empty()) {
        if (const auto start = OccurrenceStartOfKey(originalStart)) {
            return DetailsOf(*event, *start);
        }
    }
    return DetailsOf(*event);
}

// Two passes, so that an Id match late in the list wins over an ICalUID match near its front.
const CalendarEvent* CalendarEventList::FindEvent(const std::string& eventId) const {
    for (const auto& event : *this) {
        if (!event->Id.empty() && event->Id == eventId) {
            return event.get();
        }
    }
    for (const auto& event : *this) {
        if (event->ICalUID == eventId) {
            return event.get();
        }
    }
    return nullptr;
}

const CalendarEvent* CalendarEventList::FindChangedInstance(const std::string& seriesId,
                                                            const std::string& originalStart) const {
    for (const auto& event : *this) {
        // Events without an original start are skipped before the dereference.
        if (event->RecurringEventId == seriesId && event->OriginalStartTime &&
            OriginalStartKey(*event->OriginalStartTime) == originalStart) {
            return event.get();
        }
    }
    return nullptr;
}

} // namespace pellmara
