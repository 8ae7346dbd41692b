/*
 * Turns text, dates and times into iCalendar content lines. The caller formats a value with the
 * function that fits its type and passes it to IcsWriter::Line, which folds the finished line and
 * appends it to the collected text. Line escapes nothing itself, so a text value must go through
 * EscapeICalendarText exactly once.
 */
#include "demo/icswriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pellmara {

namespace {

constexpr std::size_t kMaxLineOctets = 75;

// Whether the octet continues a UTF-8 sequence.
bool IsContinuationOctet(char octet) {
    // Such an octet has the form 10xxxxxx: of the pair C3 A9, only A9 matches.
    return (static_cast<unsigned char>(octet) & 0xC0U) == 0x80U;
}

std::string Digits(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

std::string TimeText(TDateTime value) {
    // Rounded to the second first: a day number carries rounding errors, so 10:15:00 may arrive as 10:14:59.9999.
    const std::int64_t milliseconds = ToUnixMilliseconds(value);
    const TDateTime whole = FromUnixMilliseconds(std::llround(static_cast<double>(milliseconds) / 1000.0) * 1000);
    const TimeParts time = DecodeTime(whole);
    // The date is taken from the rounded value too: 23:59:59.9 is written as the next day with
    // T000000.
    return ICalendarDate(whole) + "T" + Digits(time.hour, 2) + Digits(time.minute, 2) + Digits(time.second, 2);
}

} // namespace

std::string EscapeICalendarText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
        case ';':
        case ',':
            escaped += '\\';
            escaped += c;
            break;
        case '\r':
            // A CR LF pair is one line break, so it gives one escaped break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            escaped += "\\n";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string ICalendarDate(TDateTime date) {
    const DateParts parts = DecodeDate(date);
    return Digits(parts.year, 4) + Digits(parts.month, 2) + Digits(parts.day, 2);
}

std::string ICalendarLocalTime(TDateTime local) {
    return TimeText(local);
}

std::string ICalendarUtcTime(TDateTime utc) {
    return TimeText(utc) + "Z";
}

void IcsWriter::Line(const std::string& name, const std::string& value) {
    const std::string line = name + ":" + value;
    std::size_t start = 0;
    // A continuation line begins with a space, which counts towards its 75 octets.
    std::size_t room = kMaxLineOctets;
    // 200 plain octets give pieces of 75, 74 and 51; a line of exactly 75 stays whole.
    while (line.size() - start > room) {
        std::size_t end = start + room;
        // end is the first octet of the next piece. If a two-octet character lies at 74 and 75,
        // the cut moves back from 75 to 74 and the character goes whole to the next line.
        while (end > start && IsContinuationOctet(line[end])) {
            --end;
        }
        text_.append(line, start, end - start);
        text_ += "\r\n ";
        start = end;
        room = kMaxLineOctets - 1;
    }
    text_.append(line, start, std::string::npos);
    text_ += "\r\n";
}

} // namespace pellmara
