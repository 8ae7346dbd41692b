/*
 * Answers from the one cache it holds and swaps it for a newer one. Replace empties the old
 * scheduler of due alarms before the swap and the fresh one after it, so the result lists the old
 * alarms first.
 */
#include "providers/common/heldevents.h"

#include "core/shownoccurrences.h"

#include <utility>

namespace pellmara {

std::vector<DueAlarm> HeldEvents::Replace(ProviderCache& fresh, TDateTime now) {
    // The fresh scheduler holds only what falls due from its build on: what fell due before is the previous one's.
    std::vector<DueAlarm> due = TakeDueAlarms(now);
    if (cache_.Alarms && fresh.Alarms) {
        // The result is dropped on purpose: if the old scheduler has reported through 10:00, the
        // fresh one's alarms up to 10:00 would be repeats.
        fresh.Alarms->TakeDueAlarms(cache_.Alarms->ReportedThrough());
    }
    std::swap(cache_, fresh);
    const std::vector<DueAlarm> fromFresh = TakeDueAlarms(now);
    due.insert(due.end(), fromFresh.begin(), fromFresh.end());
    return due;
}

std::vector<DueAlarm> HeldEvents::TakeDueAlarms(TDateTime now) {
    return cache_.Alarms ? cache_.Alarms->TakeDueAlarms(now) : std::vector<DueAlarm>();
}

OccurrenceList HeldEvents::Occurrences(TDateTime first, TDateTime last, const std::string& calendarId) const {
    return Held() ? ShownOccurrences(first, last, *cache_.Events, calendarId) : OccurrenceList();
}

std::optional<EventDetails> HeldEvents::Details(const std::string& eventId, const std::string& originalStart) const {
    return Held() ? cache_.Events->GetEventDetails(eventId, originalStart) : std::nullopt;
}

} // namespace pellmara
