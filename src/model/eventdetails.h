#pragma once
// What the details window, the reminder popups and the desktop notifications show of one occurrence, handed from the
// provider that holds the event to them as it is.

#include "model/calendarevent.h"

#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct EventDetails {
    std::string Title;
    std::string Location;
    // As the provider gave it: Google's editor writes HTML (see DescriptionText).
    std::string Description;
    // The event's page at its provider; the window opens only a web address.
    std::string Link;
    // What joins its video meeting (see MeetingLink); empty without one.
    std::string MeetingLink;
    // The occurrence's; unset for an event without them.
    std::optional<EventTime> Start;
    std::optional<EventTime> End;
    bool Busy = false;
    // The lead times in minutes of the event's own reminders, in its order; unset when it keeps the calendar's.
    std::optional<std::vector<int>> Reminders;
    // The calendar's own reminders, where its provider knows them.
    std::vector<int> CalendarReminders;
};

// The event as it is (without an occurrence start), or its occurrence at that local start: start and end moved there,
// the end by the event's length (an all-day event's to that day).
EventDetails DetailsOf(const CalendarEvent& event, std::optional<TDateTime> occurrenceStart = std::nullopt);

} // namespace pellmara
