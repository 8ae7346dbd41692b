/*
 * Converts between ISO 8601 texts and local TDateTime values or UTC seconds. Both reading
 * functions settle the empty text themselves and pass other texts to IsoTextReader, whose
 * ReadParts takes the fields at fixed positions and keeps the moment as written apart from its
 * offset. Read then converts to local time, while ReadInstant counts seconds without going through
 * local time. A text that breaks the form ends in Fail, which throws with the whole text in the
 * message.
 */
#include "platform/isodatetime.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pellmara {
namespace {

// Keeps only a reference, so the text must outlive the reader; both callers use it within one
// statement.
class IsoTextReader {
public:
    explicit IsoTextReader(const std::string& text)
        : text_(text) {}

    TDateTime Read() const {
        const DateTimeParts parts = ReadParts();
        if (!parts.OffsetMinutes) {
            return parts.Moment;
        }
        // Subtracting the offset gives UTC: 10:00 at +03:00 is 180 minutes east, so 07:00 UTC,
        // which is then made local.
        return UtcToLocal(parts.Moment - *parts.OffsetMinutes * kOneMinute);
    }

    // The instant of a date-time with an offset, as UTC seconds since 1970.
    std::optional<std::int64_t> ReadInstant() const {
        const DateTimeParts parts = ReadParts();
        if (!parts.OffsetMinutes) {
            return std::nullopt;
        }
        return FloorSeconds(ToUnixMilliseconds(parts.Moment)) - std::int64_t{*parts.OffsetMinutes} * 60;
    }

private:
    struct DateTimeParts {
        TDateTime Moment = 0;             // as written
        std::optional<int> OffsetMinutes; // east of UTC; none for a date or a date-time without an offset
    };

    static std::int64_t FloorSeconds(std::int64_t milliseconds) {
        // Integer division rounds toward zero, so a negative remainder needs one less: -1500 gives
        // -1 - 1 = -2, whereas -2000 stays -2.
        return milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    }

    DateTimeParts ReadParts() const {
        const int year = Number(0, 4);
        Expect(4, '-');
        const int month = Number(5, 2);
        Expect(7, '-');
        const int day = Number(8, 2);
        // Only a text of exactly ten characters is a plain date; a longer one must go on with "T".
        if (text_.size() == 10) {
            return {Encoded(year, month, day, 0, 0, 0, 0), std::nullopt};
        }
        Expect(10, 'T');
        const int hour = Number(11, 2);
        Expect(13, ':');
        const int minute = Number(14, 2);
        Expect(16, ':');
        const int second = Number(17, 2);
        std::size_t zoneStart = 19;
        int millisecond = 0;
        // A fraction has exactly three digits: with fewer Number fails, and a fourth would begin
        // the zone and be refused there.
        if (text_.size() > 19 && text_[19] == '.') {
            millisecond = Number(20, 3);
            zoneStart = 23;
        }
        const TDateTime moment = Encoded(year, month, day, hour, minute, second, millisecond);
        const std::string_view zone = std::string_view(text_).substr(std::min(zoneStart, text_.size()));
        if (zone.empty()) {
            return {moment, std::nullopt};
        }
        return {moment, ZoneOffsetMinutes(zoneStart, zone)};
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::invalid_argument("malformed date-time text \"" + text_ + "\": " + what);
    }

    // Signs and blanks are refused, and the callers ask for at most four digits, so value cannot
    // overflow. The message counts positions from 1.
    int Number(std::size_t position, std::size_t digits) const {
        if (position + digits > text_.size()) {
            Fail("too short");
        }
        int value = 0;
        for (std::size_t i = position; i < position + digits; ++i) {
            if (text_[i] < '0' || text_[i] > '9') {
                Fail("a digit expected at position " + std::to_string(i + 1));
            }
            value = value * 10 + (text_[i] - '0');
        }
        return value;
    }

    void Expect(std::size_t position, char wanted) const {
        if (position >= text_.size() || text_[position] != wanted) {
            Fail(std::string("\"") + wanted + "\" expected at position " + std::to_string(position + 1));
        }
    }

    // "Z" or "+hh:mm" / "-hh:mm": minutes east of UTC.
    int ZoneOffsetMinutes(std::size_t start, std::string_view zone) const {
        if (zone == "Z") {
            return 0;
        }
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-')) {
            Fail("the zone is neither \"Z\" nor an offset \"+hh:mm\"");
        }
        const int hours = Number(start + 1, 2);
        Expect(start + 3, ':');
        const int minutes = Number(start + 4, 2);
        if (hours > 23 || minutes > 59) {
            Fail("no valid UTC offset");
        }
        const int offset = hours * 60 + minutes;
        // The sign covers hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
        return zone[0] == '+' ? offset : -offset;
    }

    // Passes EncodeDateTime's refusal on through Fail so that the message names the text. Fail
    // never returns, so no path ends without a value.
    TDateTime Encoded(int year, int month, int day, int hour, int minute, int second, int millisecond) const {
        try {
            return EncodeDateTime(year, month, day, hour, minute, second, millisecond);
        } catch (const std::invalid_argument& error) {
            Fail(error.what());
        }
    }

    const std::string& text_;
};

} // namespace

TDateTime IsoTextToDateTime(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    return IsoTextReader(text).Read();
}

std::optional<std::int64_t> IsoTextToUtcSeconds(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return IsoTextReader(text).ReadInstant();
}

std::string DateTimeToIsoText(TDateTime local) {
    // Date and time are both decoded from the UTC value, since the conversion can move the moment
    // to another day.
    const TDateTime utc = LocalToUtc(local);
    const DateParts date = DecodeDate(utc);
    const TimeParts time = DecodeTime(utc);
    char text[40];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", date.year, date.month, date.day, time.hour,
                  time.minute, time.second, time.millisecond);
    return text;
}

} // namespace pellmara
