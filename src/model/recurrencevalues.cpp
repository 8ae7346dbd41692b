/*
 * Converts between calendar dates, day numbers and seconds, and reads the date texts of recurrence
 * lines. ReadDateValue checks the digits and the date, then builds its seconds from DayNumber plus
 * the time of day. No zone offset is applied here; the kind of the value tells the caller which
 * clock the seconds are on.
 */
#include "model/recurrencevalues.h"

namespace pellmara {

namespace {

// Takes digits only, no sign or space, and checks the length itself. After false, value may hold
// part of a number and must not be used.
bool ReadDigits(std::string_view text, std::size_t position, std::size_t length, int& value) {
    if (position + length > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = position; i < position + length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

// Howard Hinnant's days_from_civil: exact for every proleptic Gregorian date.
std::int64_t DayNumber(int year, int month, int day) {
    // Years are counted from March, so that a leap day comes last. 1970-01-01 thus falls in year
    // 1969: era 4, day 135080 of the era, and 584388 + 135080 - 719468 = 0.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DayNumber: 0 gives day 306 of the March-based year, mp 10, and so 1 January 1970.
CivilDay CivilDate(std::int64_t dayNumber) {
    const std::int64_t z = dayNumber + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::int64_t ToSeconds(TDateTime value) {
    const std::int64_t milliseconds = ToUnixMilliseconds(value);
    // Adding half a second before the floor rounds to nearest on both sides of 1970: 1499 ms gives
    // 1, 1500 gives 2 and -600 gives -1.
    return FloorDiv(milliseconds + 500, 1000);
}

TDateTime FromSeconds(std::int64_t seconds) {
    return FromUnixMilliseconds(seconds * 1000);
}

DateValue ReadDateValue(std::string_view text) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 4, 2, month) || !ReadDigits(text, 6, 2, day) ||
        !IsValidDate(year, month, day)) {
        throw RecurrenceError("not a date: \"" + std::string(text) + "\"");
    }
    DateValue value;
    value.Seconds = DayNumber(year, month, day) * kSecondsInDay;
    if (text.size() == 8) {
        return value;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    const bool utc = text.size() == 16 && text[15] == 'Z';
    // The length is tested first, so text[8] exists when it is read. Second 60 is let through and
    // carries over: 235960 becomes midnight of the next day.
    if ((text.size() != 15 && !utc) || text[8] != 'T' || !ReadDigits(text, 9, 2, hour) ||
        !ReadDigits(text, 11, 2, minute) || !ReadDigits(text, 13, 2, second) || hour > 23 || minute > 59 ||
        second > 60) {
        throw RecurrenceError("not a date-time: \"" + std::string(text) + "\"");
    }
    value.ValueKind = utc ? DateValue::Kind::Utc : DateValue::Kind::Floating;
    value.Seconds += hour * 3600 + minute * 60 + second;
    return value;
}

} // namespace pellmara
