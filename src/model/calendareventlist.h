#pragma once

#include "model/calendarevent.h"
#include "model/eventdetails.h"
#include "model/ownedlist.h"

#include <optional>
#include <string>

namespace pellmara {

class CalendarEventList : public OwnedList<CalendarEvent> {
public:
    // The details of one occurrence, named by an event id and its original start (see OccurrenceKey; empty for a
    // single event): a changed instance by its own Id, or by its series' Id and original start; an occurrence of a
    // series as the series moved to that start. The id is matched against Id, then against ICalUID, which older
    // messages carry. Exact comparisons; none when no event matches.
    std::optional<EventDetails> GetEventDetails(const std::string& eventId,
                                                const std::string& originalStart = {}) const;

private:
    const CalendarEvent* FindEvent(const std::string& eventId) const;
    const CalendarEvent* FindChangedInstance(const std::string& seriesId, const std::string& originalStart) const;
};

} // namespace pellmara
