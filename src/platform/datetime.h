#pragma once
// Dates and times as the whole program holds them: a day number since 1899-12-30 whose fraction is the time of
// day, in local time. 0 means "absent" wherever a model field can be unset.

#include <cstdint>

namespace pellmara {

using TDateTime = double;

constexpr double kMillisecondsPerDay = 86400000.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kOneSecond = 1.0 / kSecondsPerDay;
constexpr double kOneMinute = 1.0 / 1440.0;
constexpr double kOneHour = 1.0 / 24.0;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const DateParts&) const = default;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const TimeParts&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // throws std::invalid_argument for a month outside 1..12
bool IsValidDate(int year, int month, int day);

// Throw std::invalid_argument naming the offending values.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// Negative day numbers keep the time of day in the absolute value of the fraction (-1.25 is 1899-12-29 06:00).
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value); // rounded to the nearest millisecond

TDateTime DateOf(TDateTime value); // midnight of the same day
TDateTime TimeOf(TDateTime value); // the time of day alone

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime value);

TDateTime IncDay(TDateTime value, int days);
// Adds months keeping the time; a day past the end of the target month becomes its last day.
TDateTime IncMonth(TDateTime value, int months);

// Milliseconds since 1970-01-01 00:00 on the same (naive) clock, and back; exact to the millisecond.
std::int64_t ToUnixMilliseconds(TDateTime value);
TDateTime FromUnixMilliseconds(std::int64_t milliseconds);

// Conversions with the offset of the process's local zone (TZ) in force at the converted moment.
// A local time inside a spring-forward gap is read with the offset before the gap (02:30 becomes 03:30 summer
// time); a repeated local time in autumn is the first of the two.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);
// The same on whole seconds since 1970-01-01 00:00, for loops over many moments.
std::int64_t LocalSecondsToUtc(std::int64_t localSeconds);
std::int64_t UtcSecondsToLocal(std::int64_t utcSeconds);
// Offset of local time from UTC, in minutes, at a UTC moment.
int LocalOffsetMinutesAtUtc(TDateTime utc);

// The current local time from the system clock; code that must be testable takes an WallClock instead.
TDateTime Now();
TDateTime NowUtc();

// The clock the program reads "now" from; tests substitute a settable one.
class WallClock {
public:
    virtual ~WallClock() = default;
    // Local wall time: for what is about days and hours on the user's calendar.
    virtual TDateTime Now() const = 0;
    // The instant, in milliseconds since 1970-01-01 00:00 UTC: for lifetimes and schedules, which a change of the
    // local clock (summer time) must neither shorten nor stretch.
    virtual std::int64_t UtcMilliseconds() const = 0;
};

class SystemClock final : public WallClock {
public:
    TDateTime Now() const override;
    std::int64_t UtcMilliseconds() const override;
};

} // namespace pellmara
