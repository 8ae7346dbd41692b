#pragma once
// The value types of recurrence lines: date and date-time texts, day numbers and wall-clock seconds.
//
// A "wall" value counts seconds since 1970-01-01 00:00 on some zone's own clock (no offset applied); a "UTC" value
// counts them on the UTC clock. Day numbers count days since 1970-01-01.

#include "platform/datetime.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellmara {

// A recurrence text that cannot be read: names the part and the offending text.
class RecurrenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::int64_t kSecondsInDay = 86400;

constexpr std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

constexpr std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) {
    return value - FloorDiv(value, divisor) * divisor;
}

struct CivilDay {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

std::int64_t DayNumber(int year, int month, int day);
CivilDay CivilDate(std::int64_t dayNumber);
// 0 = Monday ... 6 = Sunday.
constexpr int WeekdayIndex(std::int64_t dayNumber) {
    return static_cast<int>(FloorMod(dayNumber + 3, 7));
}

// TDateTime and seconds on the same clock, rounded to the nearest second.
std::int64_t ToSeconds(TDateTime value);
TDateTime FromSeconds(std::int64_t seconds);

// One DATE or DATE-TIME value of a recurrence line.
struct DateValue {
    enum class Kind { Date, Floating, Utc };
    Kind ValueKind = Kind::Date;
    std::int64_t Seconds = 0; // Date: midnight of the day (wall); Floating: wall; Utc: UTC

    std::int64_t Day() const { return FloorDiv(Seconds, kSecondsInDay); }
};

// Reads YYYYMMDD, YYYYMMDDTHHMMSS or YYYYMMDDTHHMMSSZ; throws RecurrenceError naming the text otherwise.
DateValue ReadDateValue(std::string_view text);

} // namespace pellmara
