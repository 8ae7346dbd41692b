/*
 * Keeps one provider cache and answers from it, with an empty result when there is nothing to
 * answer from.
 */
#include "model/heldevents.h"

#include "model/eventparser.h"

#include <utility>

namespace pellmara {

std::vector<TAlarmRec> THeldEvents::Replace(TProviderCache& fresh, TDateTime now) {
    std::vector<TAlarmRec> due = TakeDueAlarms(now);
    if (cache_.Alarms && fresh.Alarms) {
        // Taken only to be dropped: what the old alarms already reported must not come again from
        // the new ones.
        fresh.Alarms->TakeDueAlarms(cache_.Alarms->ReportedThrough());
    }
    // Afterwards the caller's fresh holds the former cache.
    std::swap(cache_, fresh);
    return due;
}

std::vector<TAlarmRec> THeldEvents::TakeDueAlarms(TDateTime now) {
    return cache_.Alarms ? cache_.Alarms->TakeDueAlarms(now) : std::vector<TAlarmRec>();
}

std::string THeldEvents::Messages(TDateTime first, TDateTime last, const std::string& calendarId) const {
    if (!Held()) {
        return "[]";
    }
    return TmoEventParser(first, last, *cache_.Events, calendarId).BuildMessages();
}

std::string THeldEvents::EventText(const std::string& eventId, const std::string& originalStart) const {
    return Held() ? cache_.Events->GetEventText(eventId, originalStart) : std::string();
}

} // namespace pellmara
