/*
 * Checks the conversions between ISO 8601 texts, local TDateTime values and UTC seconds. The local
 * results depend on the time zone in force, so those tests first create a test::InZone object and
 * convert while it is alive. Reading is covered by a table of good texts and one of refused texts,
 * writing by fixed examples, and a last test writes moments around clock changes and reads them
 * back.
 */
#include "fakes/tablerows.h"
#include "fakes/zone.h"
#include "platform/isodatetime.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace pellmara {
namespace {

struct IsoRow {
    const char* name;
    const char* zone;
    const char* text;
    TDateTime local;
};

class IsoTextToDateTimeTest : public ::testing::TestWithParam<IsoRow> {};

TEST_P(IsoTextToDateTimeTest, GivesTheLocalMoment) {
    const test::InZone zone(GetParam().zone);
    EXPECT_DOUBLE_EQ(IsoTextToDateTime(GetParam().text), GetParam().local) << GetParam().text;
}

// The value carries no zone, so rows from Moscow, New York and UTC can share it: 07:00Z plus 3
// hours and 15:00Z minus 5 hours both give 10:00.
const TDateTime kJan15At10 = EncodeDateTime(2020, 1, 15, 10, 0, 0);

// Offsets are subtracted to reach UTC and the zone's own is then added: 15:30+05:30 is 10:00Z. On
// 31 March 2024 Berlin is already at +2, so 23:30Z becomes 01:30 on 1 April. An empty text is no
// error and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, IsoTextToDateTimeTest,
    ::testing::Values(
        IsoRow{"OffsetInItsOwnZone", "Europe/Moscow", "2020-01-15T10:00:00+03:00", kJan15At10},
        IsoRow{"UtcWithMilliseconds", "Europe/Moscow", "2020-01-15T07:00:00.000Z", kJan15At10},
        IsoRow{"PlainDateIsMidnight", "Europe/Moscow", "2020-01-15", EncodeDate(2020, 1, 15)},
        IsoRow{"UtcWestOfGreenwich", "America/New_York", "2020-01-15T15:00:00Z", kJan15At10},
        IsoRow{"HalfHourOffset", "UTC", "2020-01-15T15:30:00+05:30", kJan15At10},
        IsoRow{"NegativeOffset", "UTC", "2020-01-15T05:00:00-05:00", kJan15At10},
        IsoRow{"NoZoneStaysLocal", "America/New_York", "2020-01-15T10:00:00", kJan15At10},
        IsoRow{"Milliseconds", "UTC", "2020-01-15T10:00:00.250Z", EncodeDateTime(2020, 1, 15, 10, 0, 0, 250)},
        // The offset in force at the moment, not today's: summer time in July, winter time in January.
        IsoRow{"SummerTime", "Europe/Berlin", "2024-07-01T08:00:00Z", EncodeDateTime(2024, 7, 1, 10, 0, 0)},
        IsoRow{"WinterTime", "Europe/Berlin", "2024-01-01T08:00:00Z", EncodeDateTime(2024, 1, 1, 9, 0, 0)},
        IsoRow{"AcrossMidnight", "Europe/Berlin", "2024-03-31T23:30:00Z", EncodeDateTime(2024, 4, 1, 1, 30, 0)},
        IsoRow{"Empty", "UTC", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

class MalformedIsoTextTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedIsoTextTest, RaisesAnErrorNamingTheText) {
    try {
        IsoTextToDateTime(GetParam());
        FAIL() << "no error for " << GetParam();
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam()), std::string::npos) << error.what();
    }
}

// The forms are strict: a fraction needs three digits, so .5 fails where .250 is read, an offset
// needs its colon, and a time needs its seconds. Well-formed texts with impossible values, such as
// 30 February or hour 24, are refused too.
INSTANTIATE_TEST_SUITE_P(Rows, MalformedIsoTextTest,
                         ::testing::Values("2020", "2020-1-15", "2020-01-15T10", "2020-01-15T10:00", "2020-02-30",
                                           "2020-13-01", "2020-01-15T24:00:00Z", "2020-01-15T10:00:00+0300",
                                           "2020-01-15T10:00:00+03:00junk", "2020-01-15T10:00:00.5Z",
                                           "2020-01-15T10:00:00+25:00", "2020-01-15 10:00:00Z", "20x0-01-15",
                                           "0000-01-01"));

// The instant a text names, which its local moment cannot tell in the hour repeated in autumn.
TEST(IsoTextToUtcSecondsTest, GivesTheInstantOfATextWithAnOffsetOnly) {
    // Both texts show 02:30 on the clock, yet the results differ by 3600 seconds because the
    // offset decides.
    EXPECT_EQ(IsoTextToUtcSeconds("2026-10-25T02:30:00+02:00"), 1792888200); // 00:30Z, the first 02:30 in Berlin
    EXPECT_EQ(IsoTextToUtcSeconds("2026-10-25T02:30:00+01:00"), 1792891800); // 01:30Z, the second
    EXPECT_EQ(IsoTextToUtcSeconds("2026-10-25T01:30:00.999Z"), 1792891800);
    // Half a second before the epoch gives -1, not 0: the fraction is dropped towards the past, on
    // both sides of zero.
    EXPECT_EQ(IsoTextToUtcSeconds("1969-12-31T23:59:59.500Z"), -1);
    // Without an offset the instant is unknown, which is an empty result; a malformed offset, as
    // in the last line, is an error.
    EXPECT_EQ(IsoTextToUtcSeconds("2026-10-25T02:30:00"), std::nullopt);
    EXPECT_EQ(IsoTextToUtcSeconds("2026-10-25"), std::nullopt);
    EXPECT_EQ(IsoTextToUtcSeconds(""), std::nullopt);
    EXPECT_THROW(IsoTextToUtcSeconds("2026-10-25T02:30:00+2"), std::invalid_argument);
}

TEST(DateTimeToIsoTextTest, WritesUtcWithTheOffsetInForceThen) {
    const test::InZone moscow("Europe/Moscow");
    EXPECT_EQ(DateTimeToIsoText(kJan15At10), "2020-01-15T07:00:00.000Z");

    // Takes over from the Moscow zone, which is still in scope; the two are destroyed in reverse
    // order at the end.
    const test::InZone berlin("Europe/Berlin");
    EXPECT_EQ(DateTimeToIsoText(EncodeDateTime(2024, 7, 1, 10, 0, 0, 5)), "2024-07-01T08:00:00.005Z");
    // Berlin is one hour ahead in January, so half past midnight falls into the previous day,
    // month and year.
    EXPECT_EQ(DateTimeToIsoText(EncodeDateTime(2024, 1, 1, 0, 30, 0)), "2023-12-31T23:30:00.000Z");
}

TEST(DateTimeToIsoTextTest, ReadsBackToTheSameMoment) {
    const test::InZone berlin("Europe/Berlin");
    // The samples touch the clock changes without entering them: the last millisecond before the
    // skipped hour in March, the first moment after it, and a time past the repeated hour in
    // October, which could not be read back unambiguously.
    for (const TDateTime local : {EncodeDateTime(2024, 3, 31, 1, 59, 59, 999), EncodeDateTime(2024, 3, 31, 3, 0, 0),
                                  EncodeDateTime(2024, 10, 27, 4, 0, 0), EncodeDateTime(1999, 12, 31, 23, 59, 59)}) {
        EXPECT_DOUBLE_EQ(IsoTextToDateTime(DateTimeToIsoText(local)), local) << DateTimeToIsoText(local);
    }
}

} // namespace
} // namespace pellmara
