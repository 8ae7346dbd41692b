#include "model/calendarinfo.h"
#include "occurrencelines.h"
#include "providers/common/icsreader.h"
#include "providers/ics/icscheck.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace pellmara::test {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(PELLMARA_ICAL_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
        throw std::runtime_error("missing fixture " + name);
    }
    return text.str();
}

std::string Crlf(const std::string& text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

enum class Form { AsWritten, Crlf, ByteOrderMark };

struct FixtureCase {
    const char* Name;
    const char* File;
    Form Shape;
    std::vector<std::string> Expected;
};

void PrintTo(const FixtureCase& row, std::ostream* out) {
    *out << row.Name;
}

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, GivesTheOccurrencesOfTheCalendarWindow) {
    std::string text = ReadFixture(GetParam().File);
    if (GetParam().Shape == Form::Crlf) {
        text = Crlf(text);
    } else if (GetParam().Shape == Form::ByteOrderMark) {
        text = "\xEF\xBB\xBF" + text;
    }
    const IcsDocument document = ReadICalendar(text);
    EXPECT_EQ(OccurrenceLines(*document.Events), GetParam().Expected);
}

// The tests run with TZ=Europe/Berlin: UTC+1 in January.
INSTANTIATE_TEST_SUITE_P(
    Ical, FixtureTest,
    testing::Values(
        FixtureCase{"Utc", "timed_utc.ics", Form::AsWritten, {"2026-01-15 10:00 → 2026-01-15 11:00 Standup"}},
        FixtureCase{"UtcCrlf", "timed_utc.ics", Form::Crlf, {"2026-01-15 10:00 → 2026-01-15 11:00 Standup"}},
        FixtureCase{
            "UtcByteOrderMark", "timed_utc.ics", Form::ByteOrderMark, {"2026-01-15 10:00 → 2026-01-15 11:00 Standup"}},
        FixtureCase{
            "FloatingWithDuration", "floating.ics", Form::AsWritten, {"2026-01-15 10:00 → 2026-01-15 11:30 Dentist"}},
        FixtureCase{"AllDay",
                    "allday.ics",
                    Form::AsWritten,
                    {"2026-01-20 00:00 → 2026-01-22 00:00 Trip *", "2026-01-26 00:00 → 2026-01-27 00:00 Holiday *"}},
        FixtureCase{"EmbeddedZones",
                    "vtimezone.ics",
                    Form::AsWritten,
                    {"2026-01-15 15:00 → 2026-01-15 16:00 Call with New York",
                     "2026-01-16 10:00 → 2026-01-16 11:00 Call with Tokyo"}},
        FixtureCase{"WindowsZoneNames",
                    "windows_zone.ics",
                    Form::AsWritten,
                    {"2026-01-15 18:00 → 2026-01-15 18:30 Review", "2026-01-16 09:00 → 2026-01-16 09:30 Berlin sync"}},
        FixtureCase{"RuleWithExceptionsAndExtraDates",
                    "rrule_exdate.ics",
                    Form::AsWritten,
                    {"2026-01-05 10:00 → 2026-01-05 11:00 Weekly", "2026-01-14 10:00 → 2026-01-14 11:00 Weekly",
                     "2026-01-19 10:00 → 2026-01-19 11:00 Weekly", "2026-01-26 10:00 → 2026-01-26 11:00 Weekly",
                     "2026-02-02 10:00 → 2026-02-02 11:00 Weekly",
                     "2026-01-01 00:00 → 2026-01-02 00:00 New year days *",
                     "2026-01-04 00:00 → 2026-01-05 00:00 New year days *"}},
        FixtureCase{"MovedAndCancelledOccurrences",
                    "recurrence_id.ics",
                    Form::AsWritten,
                    {"2026-01-05 10:00 → 2026-01-05 10:30 Daily", "2026-01-06 10:00 → 2026-01-06 10:30 Daily",
                     "2026-01-09 10:00 → 2026-01-09 10:30 Daily", "2026-01-07 14:00 → 2026-01-07 14:30 Daily (moved)"}},
        FixtureCase{"FoldedLines",
                    "folded.ics",
                    Form::AsWritten,
                    {"2026-01-15 10:00 → 2026-01-15 11:00 A long title that a writer folded over two lines, with "
                     "\xc3\xbc\xc3\xa4"}},
        FixtureCase{"FoldedLinesCrlf",
                    "folded.ics",
                    Form::Crlf,
                    {"2026-01-15 10:00 → 2026-01-15 11:00 A long title that a writer folded over two lines, with "
                     "\xc3\xbc\xc3\xa4"}}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.Name); });

TEST(IcalReaderTest, DisplayRemindersBecomePopupsWithTheirLeadTimes) {
    const IcsDocument document = ReadICalendar(ReadFixture("valarm.ics"));
    ASSERT_EQ(document.Events->Count(), 1);
    std::vector<int> minutes;
    for (const auto& reminder : *document.Events->Items(0).Reminders) {
        EXPECT_EQ(reminder->Method, "popup");
        minutes.push_back(reminder->Minutes);
    }
    // 15 before; 2 after the start; 10 before the end of an hour; a day before at a set time. The sound is not kept.
    EXPECT_EQ(minutes, (std::vector<int>{15, -2, -50, 1440}));
}

std::string AlarmEvent(const std::string& uid, const std::string& end, const std::string& trigger) {
    std::string text =
        "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\nDTSTART:20260115T090000Z\nDTEND:" + end + "\n";
    if (!trigger.empty()) {
        text += "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Reminder\nTRIGGER" + trigger + "\nEND:VALARM\n";
    }
    return text + "END:VEVENT\n";
}

TEST(IcalReaderTest, EventsOfOneCalendarKeepTheirOwnReminders) {
    const IcsDocument document = ReadICalendar(
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Pellmara tests//EN\n" +
        AlarmEvent("a", "20260115T100000Z", ":-PT15M") + AlarmEvent("b", "20260115T100000Z", ":-PT30M") +
        AlarmEvent("c", "20260115T100000Z", "") + AlarmEvent("d", "20260115T100000Z", ";RELATED=END:-PT10M") +
        AlarmEvent("e", "20260115T110000Z", ";RELATED=END:-PT10M") + AlarmEvent("f", "20260115T100000Z", ":-PT15M") +
        "END:VCALENDAR\n");
    std::vector<std::vector<int>> minutes;
    for (const auto& event : *document.Events) {
        minutes.emplace_back();
        for (const auto& reminder : *event->Reminders) {
            minutes.back().push_back(reminder->Minutes);
        }
    }
    // The same trigger before the end of a longer event comes later after its start.
    EXPECT_EQ(minutes, (std::vector<std::vector<int>>{{15}, {30}, {}, {-50}, {-110}, {15}}));
}

TEST(IcalReaderTest, KeepsTheTextsAndTheCalendarName) {
    const IcsDocument document = ReadICalendar(ReadFixture("timed_utc.ics"));
    EXPECT_EQ(document.CalendarName, "Team");
    const CalendarEvent& event = document.Events->Items(0);
    EXPECT_EQ(event.ICalUID, "utc-1@example.org");
    EXPECT_EQ(event.Location, "Room 4");
    EXPECT_EQ(event.Description, "Daily notes, short");
    EXPECT_EQ(event.HtmlLink, "https://example.org/standup");
}

// COLOR (RFC 7986) names a CSS colour or gives its hex form; Apple's older property writes the alpha last.
TEST(IcalReaderTest, TheCalendarsColour) {
    const std::pair<const char*, const char*> rows[] = {
        {"COLOR:turquoise\n", "turquoise"},
        {"COLOR:#1badf8\n", "#1badf8"},
        {"X-APPLE-CALENDAR-COLOR:#1BADF8FF\n", "#1BADF8"},
        {"X-APPLE-CALENDAR-COLOR:#1badf8\nCOLOR:navy\n", "navy"},
        {"X-APPLE-CALENDAR-COLOR:blue\n", ""},
        {"COLOR:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", ""},
        {"", ""},
    };
    for (const auto& [lines, color] : rows) {
        const std::string text = std::string("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n") + lines +
                                 "BEGIN:VEVENT\nUID:a@example.org\nDTSTART:20240301T100000Z\nSUMMARY:A\n"
                                 "END:VEVENT\nEND:VCALENDAR\n";
        EXPECT_EQ(ReadICalendar(Crlf(text)).Color, color) << lines;
    }
}

TEST(IcalReaderTest, AChangedInstanceGivesItsOwnDetails) {
    const IcsDocument document = ReadICalendar(ReadFixture("recurrence_id.ics"));
    const std::optional<EventDetails> moved =
        document.Events->GetEventDetails("series-1@example.org", "20260107T100000");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Title, "Daily (moved)");
    ASSERT_TRUE(moved->Start);
    EXPECT_EQ(moved->Start->TimeZone, "Europe/Berlin");
    EXPECT_EQ(DateOf(moved->Start->Date), EncodeDate(2026, 1, 7));
    const std::optional<EventDetails> next =
        document.Events->GetEventDetails("series-1@example.org", "20260109T100000");
    ASSERT_TRUE(next && next->Start);
    EXPECT_EQ(next->Title, "Daily") << "the series at that occurrence";
    EXPECT_EQ(DateOf(next->Start->Date), EncodeDate(2026, 1, 9));
}

// The text is made when its case runs: one of the bound's size, made with the table, would be built and copied over
// and over in every process of the program, whichever case it runs.
struct BrokenCase {
    const char* Name;
    std::function<std::string()> Text;
    const char* Message;
};

void PrintTo(const BrokenCase& row, std::ostream* out) {
    *out << row.Name;
}

class BrokenTextTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTextTest, IsRefusedWithWhatFailed) {
    try {
        ReadICalendar(GetParam().Text());
        FAIL() << "read without error";
    } catch (const IcsError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().Message), std::string::npos) << error.what();
    }
}

std::string Nested(int depth) {
    std::string text = "BEGIN:VCALENDAR\n";
    for (int i = 0; i < depth; ++i) {
        text += "BEGIN:X-DEEP\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Ical, BrokenTextTest,
    testing::Values(
        BrokenCase{"CutOff", [] { return ReadFixture("broken.ics"); }, "ends inside BEGIN:VEVENT of line 4"},
        BrokenCase{"NotCalendar", [] { return "<html><body>Not found</body></html>"; }, "not an iCalendar file"},
        BrokenCase{"Empty", [] { return ""; }, "not an iCalendar file"},
        BrokenCase{"EndWithoutBegin", [] { return "BEGIN:VCALENDAR\nEND:VCALENDAR\nEND:VEVENT\n"; }, "line 3"},
        BrokenCase{"TooDeep", [] { return Nested(20); }, "nested deeper than 8"},
        BrokenCase{"TooLarge", [] { return std::string(kMaxICalendarBytes + 1, 'x'); }, "more than"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.Name); });

TEST(IcalReaderTest, AnEventWithoutStartIsLeftOutAndTheOthersKept) {
    const std::string text = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:no start\nEND:VEVENT\n"
                             "BEGIN:VEVENT\nUID:b\nDTSTART:20260115T090000Z\nSUMMARY:kept\nEND:VEVENT\n"
                             "BEGIN:VEVENT\nUID:c\nDTSTART:20260231T090000Z\nSUMMARY:no such day\nEND:VEVENT\n"
                             "END:VCALENDAR\n";
    const IcsDocument document = ReadICalendar(text);
    ASSERT_EQ(document.Events->Count(), 1);
    EXPECT_EQ(document.Events->Items(0).Summary, "kept");
}

TEST(IcalCheckTest, CountsEventsOnceAndTellsTheCalendarsName) {
    const IcsCheck series = CheckICalendarSource(std::string(PELLMARA_ICAL_TEST_DATA) + "/recurrence_id.ics", {});
    ASSERT_TRUE(series.Ok()) << series.Error;
    EXPECT_EQ(series.EventCount, 1) << "a series with a moved and a cancelled occurrence, and a cancelled event";
    const IcsCheck named = CheckICalendarSource(std::string(PELLMARA_ICAL_TEST_DATA) + "/timed_utc.ics", {});
    EXPECT_EQ(named.CalendarName, "Team");
    const IcsCheck broken = CheckICalendarSource(std::string(PELLMARA_ICAL_TEST_DATA) + "/broken.ics", {});
    EXPECT_EQ(broken.Problem, IcsCheck::Fault::NotICalendar);
    EXPECT_NE(broken.Error.find("ends inside"), std::string::npos) << broken.Error;
}

} // namespace
} // namespace pellmara::test
