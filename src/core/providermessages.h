#pragma once
// The texts exchanged through the provider interfaces: the calendar settings message the core gives a provider and
// the date texts of a request. Dates are written in the process's regional formats, which writer and reader share.

#include "platform/datetime.h"
#include "platform/formatsettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pellmara {

struct CalendarEntry;

struct CalendarSettingsMessage {
    std::string tokentype;
    std::string refreshcode;
    std::string calendarid;
    std::int64_t updateinterval = 17; // what a provider assumes when the member is missing
    std::string clientid;             // the user's own OAuth client that issued refreshcode; empty for the build's
    std::string clientsecret;
    std::string source;  // an iCalendar calendar's file path or subscription address, a CalDAV collection's address
    std::string account; // a CalDAV calendar's user name
    std::optional<int> defaultreminder; // see CalendarEntry
    bool mutereminders = false;
};

// {"tokentype", "refreshcode", "calendarid", "updateinterval"} of a configured calendar, in this order, followed by
// "clientid" and "clientsecret" when the calendar has a client of its own, "source" when it reads a file or an
// address, "account" (the user name) for a CalDAV calendar, and the calendar's reminder choice: "defaultreminder"
// when it has one, "mutereminders" when set.
std::string BuildCalendarSettingsMessage(const CalendarEntry& calendar);
// Absent or mistyped members read as empty texts, 17 minutes, no default reminder (also for a negative one) and not
// muted. Throws std::invalid_argument when the text is not
// a JSON object.
CalendarSettingsMessage ReadCalendarSettingsMessage(const std::string& text);

// A day as the date texts of Request and of the member "eventdate" write it: the regional short date.
std::string MessageDateText(TDateTime date, const FormatSettings& formats = DefaultFormatSettings());
// Reads such a text back, with or without a time part. Throws std::invalid_argument when it does not convert.
TDateTime ReadMessageDate(const std::string& text, const FormatSettings& formats = DefaultFormatSettings());

} // namespace pellmara
