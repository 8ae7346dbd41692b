#pragma once
// One event occurrence as the core and the calendar window hold it.

#include "platform/datetime.h"

#include <string>
#include <vector>

namespace pellmara {

struct TminiEvent {
    std::string eventid;     // the provider event's iCalendar UID; shared by the occurrences of a repeating event
    std::string calendarid;  // the calendar whose provider sent it
    TDateTime eventdate = 0; // the day of the occurrence
    TDateTime starttime = 0; // time of day only (0..1)
    TDateTime endtime = 0;   // time of day only (0..1)
    std::string description; // the event's title
};

using TArrayOfMiniEvent = std::vector<TminiEvent>;

} // namespace pellmara
