#pragma once
// Writing iCalendar (RFC 5545) content lines: text values escaped, dates and local times in the basic format, lines
// folded at 75 octets and ended by CRLF.

#include "platform/datetime.h"

#include <string>

namespace pellmara {

// Backslash, semicolon, comma and line breaks escaped as a TEXT value needs them.
std::string EscapeICalendarText(const std::string& text);

// "YYYYMMDD" of the day.
std::string ICalendarDate(TDateTime date);
// "YYYYMMDDTHHMMSS", a floating local time (no zone: the reader's own); the milliseconds are dropped.
std::string ICalendarLocalTime(TDateTime local);
// "YYYYMMDDTHHMMSSZ" of a UTC moment.
std::string ICalendarUtcTime(TDateTime utc);

// Collects content lines into iCalendar text.
class IcsWriter {
public:
    // Adds "name:value" (the value as given, so escape TEXT values first), folded so that no line is longer than 75
    // octets; a UTF-8 character is never split.
    void Line(const std::string& name, const std::string& value);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace pellmara
