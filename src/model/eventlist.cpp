/*
 * Finds the stored event that an id and an original start name, and returns its JSON text. A
 * changed instance of the series wins, then the occurrence made from the series itself, then the
 * event's own text; an unknown id gives an empty text.
 */
#include "model/eventlist.h"

#include "model/occurrencekey.h"

namespace pellmara {

std::string TEventList::GetEventText(const std::string& eventId, const std::string& originalStart) const {
    if (!originalStart.empty()) {
        if (const TEvent* instance = FindChangedInstance(eventId, originalStart)) {
            return instance->ToJson();
        }
    }
    const TEvent* event = FindEvent(eventId);
    if (event == nullptr) {
        return {};
    }
    if (event->IsRepeating() && !originalStart.empty()) {
        // A key that yields no start falls through to the text of the whole series.
        if (const auto start = OccurrenceStartOfKey(originalStart)) {
            return event->OccurrenceJson(*start);
        }
    }
    return event->ToJson();
}

const TEvent* TEventList::FindEvent(const std::string& eventId) const {
    for (const auto& event : *this) {
        if (!event->Id.empty() && event->Id == eventId) {
            return event.get();
        }
    }
    // A second pass, so that an Id match anywhere in the list wins over an ICalUID match earlier
    // in it.
    for (const auto& event : *this) {
        if (event->ICalUID == eventId) {
            return event.get();
        }
    }
    return nullptr;
}

const TEvent* TEventList::FindChangedInstance(const std::string& seriesId, const std::string& originalStart) const {
    for (const auto& event : *this) {
        if (event->RecurringEventId == seriesId && event->OriginalStartTime &&
            OriginalStartKey(*event->OriginalStartTime) == originalStart) {
            return event.get();
        }
    }
    return nullptr;
}

} // namespace pellmara
