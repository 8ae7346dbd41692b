#pragma once
// One reminder alarm of an occurrence, as the scheduler holds it and a provider reports it when it falls due.

#include "platform/datetime.h"

#include <string>

namespace pellmara {

struct DueAlarm {
    std::string EventId;       // the event's Id (its ICalUID when it has none), as in its Occurrence
    std::string OriginalStart; // the occurrence of a repeating event (see OccurrenceKey); empty for a single event
    TDateTime AlarmTime = 0;   // local time the alarm falls due
    TDateTime EventStart = 0;  // local start of the occurrence the alarm is for
    TDateTime EventEnd = 0;    // local end of that occurrence (its start when the event gives no end)
};

} // namespace pellmara
