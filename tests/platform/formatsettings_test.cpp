/*
 * Checks how dates and times are written and read according to a set of locale-dependent formats.
 * Settings come from the process locale, from two built-in sets, or from a default that a program
 * can replace. Patterns turn values into text, and the same settings must turn that text back into
 * the same value, to the second. Reading is tolerant of some variations, but text that does not
 * fit throws an exception that quotes it.
 */
#include "platform/formatsettings.h"

#include "fakes/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pellmara {
namespace {

// Shared by the tests as expected values and read only. Table rows keep pointers to these two, so
// they must not become locals of a single test.
const FormatSettings kEnglish = FormatSettings::EnglishUnitedStates();
const FormatSettings kRussian = FormatSettings::Russian();

// Goes field by field with EXPECT, so one run reports each difference. A field that is not listed
// here is not compared, so a new one has to be added by hand.
void ExpectSameFormats(const FormatSettings& actual, const FormatSettings& expected) {
    EXPECT_EQ(actual.ShortDateFormat, expected.ShortDateFormat);
    EXPECT_EQ(actual.LongTimeFormat, expected.LongTimeFormat);
    EXPECT_EQ(actual.DateSeparator, expected.DateSeparator);
    EXPECT_EQ(actual.TimeSeparator, expected.TimeSeparator);
    EXPECT_EQ(actual.TimeAMString, expected.TimeAMString);
    EXPECT_EQ(actual.TimePMString, expected.TimePMString);
    EXPECT_EQ(actual.LongMonthNames, expected.LongMonthNames);
    EXPECT_EQ(actual.ShortMonthNames, expected.ShortMonthNames);
    EXPECT_EQ(actual.LongDayNames, expected.LongDayNames);
}

TEST(FormatSettings, ReadFromTheProcessLocale) {
    {
        // LC_ALL overrides LANG and the other LC_ variables, so the result does not depend on the
        // machine's own language setting. The locale itself must be installed, and the block ends
        // the override before the next one begins.
        const test::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
        ExpectSameFormats(FormatSettings::FromProcessLocale(), kEnglish);
        EXPECT_TRUE(FormatSettings::FromProcessLocale().UsesTwelveHourClock());
    }
    {
        const test::ScopedEnv locale("LC_ALL", "ru_RU.UTF-8");
        ExpectSameFormats(FormatSettings::FromProcessLocale(), kRussian);
        EXPECT_FALSE(FormatSettings::FromProcessLocale().UsesTwelveHourClock());
    }
}

TEST(FormatSettings, TwoDigitYearFormatsAreWidened) {
    const test::ScopedEnv locale("LC_ALL", "en_GB.UTF-8");  // "%d/%m/%y" in the C library
    const FormatSettings british = FormatSettings::FromProcessLocale();
    // With a two-digit year 1969 would be written as "69", and reading it back would mean guessing
    // the century. Widening to four digits is what makes the round trip below possible.
    EXPECT_EQ(british.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(DateToStr(EncodeDate(1969, 7, 20), british), "20/07/1969");
    EXPECT_EQ(StrToDate(DateToStr(EncodeDate(1969, 7, 20), british), british), EncodeDate(1969, 7, 20));
}

struct FormatCase {
    const char* name;
    const char* pattern;
    const FormatSettings* settings;
    TDateTime value;
    const char* expected;
};

TEST(FormatSettings, FormatsPatterns) {
    // Hour, minute and second are all below ten, so padded and unpadded patterns give different
    // texts.
    const TDateTime morning = EncodeDateTime(2020, 1, 14, 9, 5, 7, 42);
    // In these patterns "/" stands for the settings' date separator, so "dd/mm/yyyy" gives
    // "14.01.2020" in Russian. "mm" means the month, except after an hour, where it means minutes.
    // A designator switches to the 12-hour clock: 13:05 becomes "01:05 PM" and hour 0 becomes 12
    // AM. Quoted text is copied as it stands, and an empty pattern gives an empty text.
    const FormatCase table[] = {
        {"long date English", "d mmmm yyyy hh:nn", &kEnglish, morning, "14 January 2020 09:05"},
        {"long date Russian", "d mmmm yyyy hh:nn", &kRussian, morning, "14 января 2020 09:05"},
        {"short names", "ddd, d mmm yy", &kEnglish, morning, "Tue, 14 Jan 20"},
        {"long day name", "dddd", &kRussian, morning, "Вторник"},
        {"unpadded", "d/m/yyyy h:n:s", &kEnglish, morning, "14/1/2020 9:5:7"},
        {"date separator", "dd/mm/yyyy", &kRussian, morning, "14.01.2020"},
        {"minutes after hours", "h:mm", &kEnglish, morning, "9:05"},
        {"milliseconds", "ss.zzz", &kEnglish, morning, "07.042"},
        {"afternoon designator", "hh:nn ampm", &kEnglish, EncodeDateTime(2020, 1, 14, 13, 5, 0), "01:05 PM"},
        {"midnight", "h:nn ampm", &kEnglish, EncodeDate(2020, 1, 14), "12:00 AM"},
        {"noon", "h:nn ampm", &kEnglish, EncodeDateTime(2020, 1, 14, 12, 0, 0), "12:00 PM"},
        {"literal designator", "h am/pm", &kEnglish, EncodeDateTime(2020, 1, 14, 15, 0, 0), "3 pm"},
        {"quoted text", "hh:nn 'hours' \"d\"", &kEnglish, morning, "09:05 hours d"},
        {"short date", "", &kEnglish, morning, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatDateTime(row.pattern, row.value, *row.settings), row.expected);
    }
    // The 42 milliseconds do not appear in either text, which is why the round-trip test below
    // first cuts its values to whole seconds.
    EXPECT_EQ(DateTimeToStr(morning, kEnglish), "01/14/2020 09:05:07 AM");
    EXPECT_EQ(DateTimeToStr(morning, kRussian), "14.01.2020 09:05:07");
    // A quotation that is never closed is an error and does not simply run to the end of the
    // pattern.
    EXPECT_THROW(FormatDateTime("hh 'open", morning, kEnglish), std::invalid_argument);
}

TEST(FormatSettings, EveryWrittenValueReadsBack) {
    for (const FormatSettings* settings : {&kEnglish, &kRussian}) {
        // The odd step moves the time of day along with the date, so about 450 different pairs are
        // tried per locale.
        for (TDateTime value = EncodeDate(1950, 1, 1); value < EncodeDate(2070, 1, 1); value += 97.3579) {
            // Dividing and multiplying by 1000 drops the milliseconds, which the text cannot
            // carry. Before 1970 the count is negative and the cut goes toward zero: -1500 becomes
            // -1000.
            const TDateTime toSecond = FromUnixMilliseconds(ToUnixMilliseconds(value) / 1000 * 1000);
            const std::string text = DateTimeToStr(toSecond, *settings);
            ASSERT_EQ(StrToDateTime(text, *settings), toSecond) << text;
            ASSERT_EQ(StrToDate(DateToStr(toSecond, *settings), *settings), DateOf(toSecond)) << text;
            ASSERT_EQ(StrToTime(TimeToStr(toSecond, *settings), *settings), TimeOf(toSecond)) << text;
        }
    }
}

TEST(FormatSettings, ReadsLenientForms) {
    // One-digit day and month are accepted although the format has two, and a missing time means
    // midnight.
    EXPECT_EQ(StrToDateTime("1/4/2020", kEnglish), EncodeDate(2020, 1, 4));
    // Extra spaces and a lower-case designator are accepted, and 12:30 am is half past midnight.
    EXPECT_EQ(StrToDateTime("01/14/2020  12:30:00 am", kEnglish), EncodeDateTime(2020, 1, 14, 0, 30, 0));
    EXPECT_EQ(StrToDate("14.01.20", kRussian), EncodeDate(2020, 1, 14));
    EXPECT_EQ(ParseDateTime("14 января 2020 9:05", "d mmmm yyyy h:nn", kRussian), EncodeDateTime(2020, 1, 14, 9, 5, 0));
    // A time without a date falls on day zero, so it equals the bare fraction from EncodeTime.
    EXPECT_EQ(ParseDateTime("12:30 PM", "h:nn ampm", kEnglish), EncodeTime(12, 30, 0));
}

TEST(FormatSettings, RejectsTextsThatDoNotMatch) {
    struct Case {
        const char* name;
        const char* text;
        const FormatSettings* settings;
    };
    // The time may be left out but the year may not. Text after a complete date is refused, as is
    // a number with more digits than its field takes, such as "014" for a day.
    const Case table[] = {
        {"empty", "", &kRussian},
        {"no such date", "31.02.2020", &kRussian},
        {"missing year", "14.01", &kRussian},
        {"letters", "abc", &kRussian},
        {"trailing text", "14.01.2020x", &kRussian},
        {"wrong separator", "14/01/2020", &kRussian},
        {"no such hour", "14.01.2020 24:00:00", &kRussian},
        {"no such designator", "01/14/2020 01:00:00 XM", &kEnglish},
        {"thirteen on a 12-hour clock", "01/14/2020 13:00:00 PM", &kEnglish},
        {"overlong number", "014.01.2020", &kRussian},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        try {
            StrToDateTime(row.text, *row.settings);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // throwing, so the loop goes on with the next row.
            ADD_FAILURE() << "read \"" << row.text << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + row.text + "\""), std::string::npos)
                << error.what();
        }
    }
}

TEST(FormatSettings, DefaultSettingsCanBeInjected) {
    // The default is shared by the whole process. Both values are set and checked here, so the
    // result does not depend on an earlier test, and English is what stays in force afterwards.
    SetDefaultFormatSettings(kRussian);
    EXPECT_EQ(DateToStr(EncodeDate(2020, 1, 14)), "14.01.2020");
    SetDefaultFormatSettings(kEnglish);
    EXPECT_EQ(DateToStr(EncodeDate(2020, 1, 14)), "01/14/2020");
}

}  // namespace
}  // namespace pellmara
