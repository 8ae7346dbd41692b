#pragma once
// The address that joins an event's video meeting, found in what the event carries: Google Meet's own link or
// conference entry point, else a meeting link of a known service in the location or the description.

#include "model/calendarevent.h"

#include <string>
#include <string_view>

namespace pellmara {

// The first https:// address of a known meeting service (Google Meet, Zoom, Microsoft Teams, Jitsi, Webex) in this
// order: HangoutLink, ConferenceLink, the location, the description. Hosts are matched whole (a look-alike such as
// meet.google.com.example.org is no Meet link), and an address with a user name, a port, a non-ASCII host or another
// scheme is never taken. Empty when the event has none.
std::string MeetingLink(const CalendarEvent& event);

// The first such address within a text (plain or HTML; "&amp;" in an address reads as "&"); empty when there is none.
std::string FindMeetingLink(std::string_view text);

} // namespace pellmara
