/*
 * Checks dates held as a floating-point day count, where the whole part counts days from
 * 1899-12-30 and the fraction is the time of day. The plain tests pin known values, round trips,
 * refused input, weekday numbering, month arithmetic and the conversion to Unix milliseconds. The
 * zone tests set TZ for their own scope and then convert between wall-clock time and UTC. Their
 * tables go through one helper that checks both directions of a row, while the skipped and the
 * repeated hour have a test of their own because they do not convert back one to one.
 */
#include "fakes/temp_dir.h"
#include "platform/datetime.h"

#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>

namespace pellmara {
namespace {

struct KnownDay {
    const char* name;
    int year, month, day;
    // Compared with exact equality, which is sound because a double holds whole day numbers of
    // this size without rounding.
    double dayNumber;
};

TEST(DateTime, KnownDayNumbers) {
    const KnownDay table[] = {
        {"day zero", 1899, 12, 30, 0},         {"first of 1900", 1900, 1, 1, 2}, {"millennium", 2000, 1, 1, 36526},
        {"leap day", 2020, 2, 29, 43890},      {"earliest", 1, 1, 1, -693593},   {"latest", 9999, 12, 31, 2958465},
        {"before day zero", 1899, 12, 29, -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncodeDate(row.year, row.month, row.day), row.dayNumber);
        EXPECT_EQ(DecodeDate(row.dayNumber), (DateParts{row.year, row.month, row.day}));
    }
}

TEST(DateTime, EveryDayOfTwoCenturiesRoundTrips) {
    // Starting in 1890 takes the walk through day zero, so negative and positive day numbers are
    // both covered. It also passes 1900 and 2100, which are not leap years, and 2000, which is.
    TDateTime expected = EncodeDate(1890, 1, 1);
    for (int year = 1890; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                const TDateTime encoded = EncodeDate(year, month, day);
                // ASSERT stops at the first wrong day. With EXPECT, one slip in the running count
                // would be reported again for each of the days after it, out of some 77,000.
                ASSERT_EQ(encoded, expected) << year << "-" << month << "-" << day;
                ASSERT_EQ(DecodeDate(encoded), (DateParts{year, month, day}));
                // The count is never reset at a month or year end, so a day number skipped or used
                // twice there shows up on the very next date.
                expected += 1;
            }
        }
    }
}

TEST(DateTime, TimeOfDayRoundTripsToTheMillisecond) {
    // This is the last millisecond of the day: rounding the fraction up would turn it into
    // midnight of January 15 and break the date check as well as the time check.
    const TDateTime value = EncodeDateTime(2020, 1, 14, 23, 59, 59, 999);
    EXPECT_EQ(DecodeDate(value), (DateParts{2020, 1, 14}));
    EXPECT_EQ(DecodeTime(value), (TimeParts{23, 59, 59, 999}));
    EXPECT_EQ(DateOf(value), EncodeDate(2020, 1, 14));
    EXPECT_EQ(DecodeTime(TimeOf(value)), (TimeParts{23, 59, 59, 999}));
}

TEST(DateTime, NegativeDayNumbersKeepTheTimeOfDayInTheFraction) {
    // The sign belongs to the whole part only: -1 is December 29 and the .25 still counts forward
    // to 06:00. Taking the floor instead would give -2 and a fraction of .75, that is December 28
    // at 18:00.
    EXPECT_EQ(DecodeDate(-1.25), (DateParts{1899, 12, 29}));
    EXPECT_EQ(DecodeTime(-1.25), (TimeParts{6, 0, 0, 0}));
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    // December 29 at 06:00 plus two days is December 31 at 06:00, which is 1.25. Plain addition
    // would give 0.75, or 18:00 on December 30, so day arithmetic has to treat the fraction
    // separately when the sign changes.
    EXPECT_EQ(IncDay(-1.25, 2), 1.25);
}

TEST(DateTime, RejectsDatesAndTimesThatDoNotExist) {
    EXPECT_THROW(EncodeDate(2015, 2, 29), std::invalid_argument);
    EXPECT_THROW(EncodeDate(2020, 13, 1), std::invalid_argument);
    EXPECT_THROW(EncodeDate(2020, 4, 31), std::invalid_argument);
    EXPECT_THROW(EncodeDate(0, 1, 1), std::invalid_argument);
    // Hour 24 is no other spelling of midnight: the end of a day has to be written as hour 0 of
    // the next one.
    EXPECT_THROW(EncodeTime(24, 0, 0), std::invalid_argument);
    EXPECT_THROW(EncodeTime(12, 60, 0), std::invalid_argument);
    EXPECT_NO_THROW(EncodeDate(2016, 2, 29));
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    // 1900 divides by 100 but not by 400, so it has no February 29, whereas 2000 divides by 400
    // and has one.
    EXPECT_THROW(EncodeDate(1900, 2, 29), std::invalid_argument);
}

TEST(DateTime, DaysOfTheWeek) {
    const TDateTime tuesday = EncodeDateTime(2020, 1, 14, 18, 30, 0);
    // The two functions number the same day differently: DayOfWeek counts from Sunday as 1,
    // DayOfTheWeek from Monday as 1. A Tuesday is therefore 3 in one and 2 in the other, and a
    // Sunday is 1 and 7.
    EXPECT_EQ(DayOfWeek(tuesday), 3);
    EXPECT_EQ(DayOfTheWeek(tuesday), 2);
    EXPECT_EQ(DayOfWeek(EncodeDate(2015, 2, 1)), 1); // a Sunday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2015, 2, 1)), 7);
    EXPECT_EQ(DayOfWeek(0), 7); // 1899-12-30 was a Saturday
    // December 29, 1899 was a Friday. Rounding -1.25 down to -2 would report Thursday, 5.
    EXPECT_EQ(DayOfWeek(-1.25), 6);
}

TEST(DateTime, IncMonthClampsToTheLastDay) {
    // There is no February 31, so the day drops to 29 in this leap year, and the time of day is
    // carried over unchanged.
    EXPECT_EQ(IncMonth(EncodeDateTime(2020, 1, 31, 10, 0, 0), 1), EncodeDateTime(2020, 2, 29, 10, 0, 0));
    EXPECT_EQ(IncMonth(EncodeDate(2020, 3, 31), -1), EncodeDate(2020, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2020, 12, 15), 1), EncodeDate(2021, 1, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2020, 1, 15), -12), EncodeDate(2019, 1, 15));
}

TEST(DateTime, UnixMilliseconds) {
    EXPECT_EQ(ToUnixMilliseconds(EncodeDate(1970, 1, 1)), 0);
    // January 14, 2020 is 18275 days after the epoch: 18275 * 86400000 gives 1578960000000, and 1
    // second and 5 milliseconds add 1005.
    EXPECT_EQ(ToUnixMilliseconds(EncodeDateTime(2020, 1, 14, 0, 0, 1, 5)), 1578960001005);
    EXPECT_EQ(FromUnixMilliseconds(1578960001005), EncodeDateTime(2020, 1, 14, 0, 0, 1, 5));
}

// Runs a test in a named time zone.
class InZone {
public:
    // The member initialiser sets TZ before the body runs, so tzset makes the C library read the
    // new zone. Keep the object in a named variable: a temporary would end at once.
    explicit InZone(const char* zone)
        : env_("TZ", zone) {
        tzset();
    }
    ~InZone() { tzset(); }

private:
    test::ScopedEnv env_;
};

// One moment written twice, as wall-clock time and as UTC. Rows must use local times that occur
// exactly once, since the helper also converts back and expects the same local time.
struct ZoneCase {
    const char* name;
    int year, month, day, hour, minute; // local time
    int utcYear, utcMonth, utcDay, utcHour, utcMinute;
};

void ExpectLocalToUtc(const ZoneCase& row) {
    SCOPED_TRACE(row.name);
    const TDateTime local = EncodeDateTime(row.year, row.month, row.day, row.hour, row.minute, 0);
    const TDateTime utc = EncodeDateTime(row.utcYear, row.utcMonth, row.utcDay, row.utcHour, row.utcMinute, 0);
    // Compared as whole milliseconds, because adding an offset to a fractional day count can leave
    // a difference in the last bits of the double.
    EXPECT_EQ(ToUnixMilliseconds(LocalToUtc(local)), ToUnixMilliseconds(utc));
    EXPECT_EQ(ToUnixMilliseconds(UtcToLocal(utc)), ToUnixMilliseconds(local));
}

TEST(DateTimeZones, BerlinUsesTheOffsetInForceAtTheConvertedMoment) {
    const InZone zone("Europe/Berlin");
    // Berlin changes its clocks at 01:00 UTC. In spring the rows 01:59 and 03:00 are neighbouring
    // minutes, 00:59 and 01:00 UTC. In autumn 01:59 and 03:00 lie more than two hours apart in
    // UTC, because the hour from 02:00 runs twice.
    const ZoneCase table[] = {
        {"winter", 2021, 1, 15, 12, 0, 2021, 1, 15, 11, 0},
        {"summer", 2021, 7, 15, 12, 0, 2021, 7, 15, 10, 0},
        {"last minute before spring forward", 2021, 3, 28, 1, 59, 2021, 3, 28, 0, 59},
        {"first minute after spring forward", 2021, 3, 28, 3, 0, 2021, 3, 28, 1, 0},
        {"last minute before fall back", 2021, 10, 31, 1, 59, 2021, 10, 30, 23, 59},
        {"first minute after fall back", 2021, 10, 31, 3, 0, 2021, 10, 31, 2, 0},
        {"midnight across the date line", 2021, 7, 1, 1, 0, 2021, 6, 30, 23, 0},
    };
    for (const auto& row : table) {
        ExpectLocalToUtc(row);
    }
    // The argument is a UTC moment, and the result is the number of minutes to add to UTC to get
    // local time.
    EXPECT_EQ(LocalOffsetMinutesAtUtc(EncodeDate(2021, 7, 1)), 120);
    EXPECT_EQ(LocalOffsetMinutesAtUtc(EncodeDate(2021, 1, 1)), 60);
}

TEST(DateTimeZones, BerlinGapAndRepeatedHour) {
    const InZone zone("Europe/Berlin");
    // 02:30 on the spring-forward night does not exist: it is read with the winter offset, i.e. as 03:30 summer time.
    const TDateTime gap = LocalToUtc(EncodeDateTime(2021, 3, 28, 2, 30, 0));
    // 02:30 less the winter offset of 60 minutes is 01:30 UTC. Summer time is in force by then, so
    // converting back adds 120 minutes and gives 03:30, not the time put in.
    EXPECT_EQ(gap, EncodeDateTime(2021, 3, 28, 1, 30, 0));
    EXPECT_EQ(UtcToLocal(gap), EncodeDateTime(2021, 3, 28, 3, 30, 0));
    // 02:30 on the fall-back night happens twice: the first pass is taken; both UTC moments read back as 02:30.
    EXPECT_EQ(LocalToUtc(EncodeDateTime(2021, 10, 31, 2, 30, 0)), EncodeDateTime(2021, 10, 31, 0, 30, 0));
    EXPECT_EQ(UtcToLocal(EncodeDateTime(2021, 10, 31, 0, 30, 0)), EncodeDateTime(2021, 10, 31, 2, 30, 0));
    EXPECT_EQ(UtcToLocal(EncodeDateTime(2021, 10, 31, 1, 30, 0)), EncodeDateTime(2021, 10, 31, 2, 30, 0));
}

TEST(DateTimeZones, MoscowWithoutDaylightSavingAndItsHistory) {
    const InZone zone("Europe/Moscow");
    // The offset has to be looked up for the date converted: the same zone is 3 hours ahead in
    // 2021 but 4 hours ahead in July 2010 and January 2012. Using today's offset for old dates
    // would fail the last two rows.
    const ZoneCase table[] = {
        {"winter", 2021, 1, 15, 12, 0, 2021, 1, 15, 9, 0},
        {"summer", 2021, 7, 15, 12, 0, 2021, 7, 15, 9, 0},
        {"2010 still had summer time", 2010, 7, 1, 12, 0, 2010, 7, 1, 8, 0},
        {"2012 kept +4 all year", 2012, 1, 15, 12, 0, 2012, 1, 15, 8, 0},
    };
    for (const auto& row : table) {
        ExpectLocalToUtc(row);
    }
}

TEST(DateTime, NowFollowsTheSystemClock) {
    const InZone zone("Europe/Berlin");
    // The order of these four readings matters: the two NowUtc calls enclose the others, so the
    // clock readings can be checked against bounds without knowing the time.
    const TDateTime before = NowUtc();
    const TDateTime local = SystemClock().Now();
    const TDateTime instant = FromUnixMilliseconds(SystemClock().UtcMilliseconds());
    const TDateTime after = NowUtc();
    EXPECT_GE(LocalToUtc(local), before - kOneSecond);
    EXPECT_LE(LocalToUtc(local), after + kOneSecond);
    EXPECT_GE(instant, before);
    EXPECT_LE(instant, after);
}

} // namespace
} // namespace pellmara
