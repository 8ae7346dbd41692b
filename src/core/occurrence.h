#pragma once
// One event occurrence as the core and the calendar window hold it.

#include "platform/datetime.h"

#include <string>
#include <vector>

namespace pellmara {

struct Occurrence {
    std::string eventid;       // the provider's event id; shared by the occurrences of a repeating event
    std::string calendarid;    // the calendar whose provider sent it
    TDateTime eventdate = 0;   // the day the occurrence starts
    TDateTime starttime = 0;   // time of day only (0..1)
    TDateTime endtime = 0;     // time of day only (0..1)
    std::string description;   // the event's title
    std::string originalstart; // with eventid, names the occurrence (empty for a single event)
    TDateTime enddate = 0;     // the last day the occurrence covers; eventdate for one of a day
    bool allday = false;       // dates only: no times to show
    std::string meetinglink;   // the https:// address that joins its video meeting (see MeetingLink); empty for none

    // Whether both name the same occurrence of the same calendar.
    bool SameOccurrence(const Occurrence& other) const {
        return eventid == other.eventid && originalstart == other.originalstart && calendarid == other.calendarid;
    }
};

using OccurrenceList = std::vector<Occurrence>;

} // namespace pellmara
