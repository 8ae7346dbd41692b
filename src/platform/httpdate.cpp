/*
 * Turns the text of an HTTP date into UTC seconds since 1970 by plain arithmetic, without the
 * process's time zone. ScanFields tries three layouts and returns the fields as written, with
 * month 0 for an unknown name; HttpDateToUtcSeconds checks their ranges before the day count uses
 * them. The weekday is matched as letters but not compared with the date.
 */
#include "platform/httpdate.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace pellmara {
namespace {

// 1 to 12 for "Jan" to "Dec" (exact case, as HTTP writes them), 0 for anything else.
int MonthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        if (kMonths[month] == name) {
            return static_cast<int>(month) + 1;
        }
    }
    return 0;
}

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; the caller rules out 0 first.
int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Years are counted from March, so a leap day comes last in its year, and January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days since 1 March: 1 January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and dayOfEra 135080, so 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::optional<DateFields> ScanFields(const std::string& text) {
    DateFields fields;
    std::array<char, 4> month{};
    int used = -1;
    // sscanf does not count %n in its result, so used is compared too: it stays -1 when "GMT" is
    // missing and falls short when more text follows.
    const auto whole = [&](int matched, int wanted) {
        return matched == wanted && used == static_cast<int>(text.size());
    };
    const char* const data = text.c_str();
    // Each form is tried in turn; %n only counts when the whole text matched.
    if (whole(std::sscanf(data, "%*3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d GMT%n", &fields.day, month.data(),
                          &fields.year, &fields.hour, &fields.minute, &fields.second, &used),
              6)) {
        fields.month = MonthNumber(month.data());
        return fields;
    }
    used = -1;
    if (whole(std::sscanf(data, "%*9[A-Za-z], %2d-%3[A-Za-z]-%2d %2d:%2d:%2d GMT%n", &fields.day, month.data(),
                          &fields.year, &fields.hour, &fields.minute, &fields.second, &used),
              6)) {
        constexpr int kCenturyTurn = 70;
        fields.year += fields.year < kCenturyTurn ? 2000 : 1900;
        fields.month = MonthNumber(month.data());
        return fields;
    }
    used = -1;
    if (whole(std::sscanf(data, "%*3[A-Za-z] %3[A-Za-z] %2d %2d:%2d:%2d %4d%n", month.data(), &fields.day, &fields.hour,
                          &fields.minute, &fields.second, &fields.year, &used),
              6)) {
        fields.month = MonthNumber(month.data());
        return fields;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> HttpDateToUtcSeconds(const std::string& text) {
    const std::optional<DateFields> fields = ScanFields(text);
    // %2d also accepts a sign, hence the tests below zero. Second 60, a leap second, passes and
    // counts as the first second of the next minute.
    if (!fields || fields->month == 0 || fields->day < 1 || fields->day > DaysInMonth(fields->year, fields->month) ||
        fields->hour > 23 || fields->minute > 59 || fields->second > 60 || fields->hour < 0 || fields->minute < 0 ||
        fields->second < 0) {
        return std::nullopt;
    }
    constexpr std::int64_t kDay = 24 * 60 * 60;
    return DaysFromCivil(fields->year, fields->month, fields->day) * kDay + fields->hour * 3600 + fields->minute * 60 +
           fields->second;
}

} // namespace pellmara
