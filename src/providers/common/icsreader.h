#pragma once
// RFC 5545 text read into the provider-side model: each VEVENT becomes an event in the form the Google mapping
// fills, so the same recurrence engine, message builder, alarm scheduler and details text serve both providers.
// libical parses; recurrence is expanded by the model from the event's RRULE, RDATE and EXDATE lines.

#include "model/calendareventlist.h"
#include "providers/common/icstext.h"

#include <memory>
#include <string>
#include <string_view>

namespace pellmara {

struct IcsDocument {
    std::string CalendarName; // X-WR-CALNAME, empty when the calendar has none
    // COLOR as written (a CSS colour name or "#RRGGBB"), else X-APPLE-CALENDAR-COLOR as "#RRGGBB"; empty for none.
    std::string Color;
    std::unique_ptr<CalendarEventList> Events;
};

// The events of every VCALENDAR of the text, in text order. A changed occurrence (RECURRENCE-ID) names its series by
// the series' UID; a cancelled one (STATUS:CANCELLED) removes that occurrence. An event that cannot be read (no
// DTSTART, an impossible date) is left out with a warning in the log. Throws IcsError for a text that is no
// complete iCalendar text within the bounds of PrepareICalendarText.
IcsDocument ReadICalendar(std::string_view text);

} // namespace pellmara
