/*
 * Converts between day-number dates, calendar fields, Unix time and UTC. Arithmetic passes through
 * a linear count of milliseconds from day zero, because a negative day number carries its fraction
 * away from zero and cannot simply be added to. ToLinearMilliseconds and FromLinearMilliseconds
 * are the two ends of that path, and the civil-date helpers turn whole days into year, month and
 * day. The zone conversions apply an offset that the C library reports for a UTC moment, so
 * LocalToUtc first has to work out which offset a local time belongs to.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace pellmara {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kMsPerSecond = 1000;
// Days from 0001-01-01 (proleptic Gregorian) to 1899-12-30, the program's day zero.
constexpr std::int64_t kDaysFromCivilEpochToUnix = 719468; // 0000-03-01 .. 1970-01-01, as used by DaysFromCivil
constexpr std::int64_t kUnixEpochDay = 25569;              // 1970-01-01 as a day number

// Howard Hinnant's civil-calendar algorithms: days since 1970-01-01 for a proleptic Gregorian date and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end of the year and lets one
    // formula give the days before each month. 1970-01-01 becomes year 1969, era 4, year of era
    // 369, day of year 306 and day of era 135080, so the result is 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - kDaysFromCivilEpochToUnix;
}

DateParts CivilFromDays(std::int64_t days) {
    days += kDaysFromCivilEpochToUnix;
    // Subtracting 146096 first makes the division round down for negative counts, so dayOfEra
    // stays within 0..146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// A TDateTime as milliseconds on a linear scale from day zero: negative day numbers carry a positive time of day.
std::int64_t ToLinearMilliseconds(TDateTime value) {
    if (!std::isfinite(value)) {
        throw std::invalid_argument("not a date and time: " + std::to_string(value));
    }
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    // The fraction is added to the day whatever the sign: -1.25 gives -86400000 + 21600000 =
    // -64800000. A fraction that rounds up to a full day carries into the next one, so DecodeDate
    // and DecodeTime agree on the moment.
    return static_cast<std::int64_t>(days) * kMsPerDay + std::llround(fraction * kMillisecondsPerDay);
}

TDateTime FromLinearMilliseconds(std::int64_t milliseconds) {
    std::int64_t days = milliseconds / kMsPerDay;
    std::int64_t timeOfDay = milliseconds % kMsPerDay;
    // Division truncates toward zero, so a negative remainder is moved into the previous day:
    // -64800000 gives day -1 and 21600000 ms, written back as -1.25.
    if (timeOfDay < 0) {
        timeOfDay += kMsPerDay;
        days -= 1;
    }
    const double fraction = static_cast<double>(timeOfDay) / kMillisecondsPerDay;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

// The local zone's offset from UTC, in seconds, at a UTC moment given in seconds since 1970.
long OffsetSecondsAt(std::int64_t utcSeconds) {
    const auto moment = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) {
        throw std::runtime_error("cannot convert to local time: " + std::to_string(utcSeconds));
    }
    return local.tm_gmtoff;
}

// The offset that turns a local time into UTC.
long OffsetAtLocal(std::int64_t localSeconds) {
    // The offsets a day either side bracket any single transition; a candidate is right when the offset in force
    // at the UTC moment it names maps it back to the same local time.
    const long before = OffsetSecondsAt(localSeconds - 86400);
    const long after = OffsetSecondsAt(localSeconds + 86400);
    if (before == after) {
        return before;
    }
    // Take a zone that goes from +1 h to +2 h at 01:00 UTC. Local 02:30 fits neither offset: less
    // 3600 s it is 01:30 UTC, where 7200 is in force, and less 7200 s it is 00:30 UTC, where 3600
    // is. Keeping the earlier offset gives 01:30 UTC, shown locally as 03:30.
    const auto fits = [&](long offset) { return OffsetSecondsAt(localSeconds - offset) == offset; };
    if (!fits(before)) {
        return fits(after) ? after : before; // in a gap, keep the offset from before it
    }
    return fits(after) ? std::max(before, after) : before; // a repeated hour: the first pass, with the larger offset
}

std::int64_t FloorSeconds(std::int64_t milliseconds) {
    // Rounds down before 1970 too: -1 ms belongs to second -1, where plain division would give 0.
    return milliseconds / kMsPerSecond - (milliseconds % kMsPerSecond < 0 ? 1 : 0);
}

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        throw std::invalid_argument("no such month: " + std::to_string(month));
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    // The month is tested before DaysInMonth is called, which would throw for a bad one.
    return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) {
        throw std::invalid_argument("no such date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                                    std::to_string(day));
    }
    return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    // Hour 24 and second 60 are refused, so the result stays below 1.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        throw std::invalid_argument("no such time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                    std::to_string(second) + "." + std::to_string(millisecond));
    }
    const std::int64_t milliseconds = ((hour * 60LL + minute) * 60 + second) * kMsPerSecond + millisecond;
    return static_cast<double>(milliseconds) / kMillisecondsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // Before day zero the time is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

DateParts DecodeDate(TDateTime value) {
    const std::int64_t linear = ToLinearMilliseconds(value);
    std::int64_t days = linear / kMsPerDay;
    // Rounds the day down: for -1.25 the division gives 0 with a negative remainder, and the day
    // becomes -1, which is 1899-12-29.
    if (linear % kMsPerDay < 0) {
        days -= 1;
    }
    return CivilFromDays(days - kUnixEpochDay);
}

TimeParts DecodeTime(TDateTime value) {
    std::int64_t timeOfDay = ToLinearMilliseconds(value) % kMsPerDay;
    if (timeOfDay < 0) {
        timeOfDay += kMsPerDay;
    }
    const auto milliseconds = static_cast<int>(timeOfDay % kMsPerSecond);
    const auto totalSeconds = static_cast<int>(timeOfDay / kMsPerSecond);
    return {totalSeconds / 3600, totalSeconds / 60 % 60, totalSeconds % 60, milliseconds};
}

TDateTime DateOf(TDateTime value) {
    const DateParts date = DecodeDate(value);
    return EncodeDate(date.year, date.month, date.day);
}

TDateTime TimeOf(TDateTime value) {
    const TimeParts time = DecodeTime(value);
    return EncodeTime(time.hour, time.minute, time.second, time.millisecond);
}

int DayOfWeek(TDateTime value) {
    // Day zero, 1899-12-30, was a Saturday (7).
    const std::int64_t days = static_cast<std::int64_t>(std::floor(DateOf(value)));
    // Adding 7 after the first remainder keeps negative days within 0..6: day -1 gives 5 and so
    // returns 6, a Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

int DayOfTheWeek(TDateTime value) {
    const int sundayFirst = DayOfWeek(value);
    return sundayFirst == 1 ? 7 : sundayFirst - 1;
}

TDateTime IncDay(TDateTime value, int days) {
    // Plain addition would change the time of day across day zero: -1.25 plus 2 is 0.75, or 18:00,
    // while the linear sum gives 1.25, still 06:00.
    return FromLinearMilliseconds(ToLinearMilliseconds(value) + days * kMsPerDay);
}

TDateTime IncMonth(TDateTime value, int months) {
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    // Months are counted from year 0: 2024-01-31 plus one month is 24289, which is year 2024 and
    // month 2, and the day becomes 29. A result before year 1 throws std::invalid_argument from
    // DaysInMonth or EncodeDate.
    const int monthIndex = date.year * 12 + (date.month - 1) + months;
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    const int day = std::min(date.day, DaysInMonth(year, month));
    return EncodeDateTime(year, month, day, time.hour, time.minute, time.second, time.millisecond);
}

std::int64_t ToUnixMilliseconds(TDateTime value) {
    return ToLinearMilliseconds(value) - kUnixEpochDay * kMsPerDay;
}

TDateTime FromUnixMilliseconds(std::int64_t milliseconds) {
    return FromLinearMilliseconds(milliseconds + kUnixEpochDay * kMsPerDay);
}

TDateTime LocalToUtc(TDateTime local) {
    const std::int64_t localMs = ToUnixMilliseconds(local);
    // The offset is looked up by whole second but taken off the full value, so the milliseconds
    // survive.
    const long offset = OffsetAtLocal(FloorSeconds(localMs));
    return FromUnixMilliseconds(localMs - static_cast<std::int64_t>(offset) * kMsPerSecond);
}

TDateTime UtcToLocal(TDateTime utc) {
    const std::int64_t utcMs = ToUnixMilliseconds(utc);
    return FromUnixMilliseconds(utcMs + static_cast<std::int64_t>(OffsetSecondsAt(FloorSeconds(utcMs))) * kMsPerSecond);
}

std::int64_t LocalSecondsToUtc(std::int64_t localSeconds) {
    return localSeconds - OffsetAtLocal(localSeconds);
}

std::int64_t UtcSecondsToLocal(std::int64_t utcSeconds) {
    return utcSeconds + OffsetSecondsAt(utcSeconds);
}

int LocalOffsetMinutesAtUtc(TDateTime utc) {
    return static_cast<int>(OffsetSecondsAt(FloorSeconds(ToUnixMilliseconds(utc))) / 60);
}

TDateTime NowUtc() {
    return FromUnixMilliseconds(SystemClock().UtcMilliseconds());
}

TDateTime Now() {
    return UtcToLocal(NowUtc());
}

TDateTime SystemClock::Now() const {
    // The name is qualified because a plain Now() would find this member and recurse without end.
    return pellmara::Now();
}

std::int64_t SystemClock::UtcMilliseconds() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

} // namespace pellmara
