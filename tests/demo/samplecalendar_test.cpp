/*
 * Checks the sample calendar by having a Python iCalendar reader list what it shows, and by
 * looking at the raw text for folding, escaping and rounding. The last tests add the sample to a
 * settings store and read it back from disk. The moment goes in as UTC while most expected times
 * are local, so tests that depend on days or hours fix the zone before the text is made. Both the
 * expected and the read lines are sorted, so only their content is compared.
 */
#include "demo/icswriter.h"
#include "demo/samplecalendar.h"
#include "fakes/temp_dir.h"
#include "fakes/zone.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"

#include <algorithm>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// Writes the fields as they stand, without a zone mark, so the caller must know whether the value
// is local or UTC. With time it gives 2026-06-10T10:12:00, without it 2026-06-10, the form used
// for all-day events and for the reader's arguments.
std::string Iso(TDateTime value, bool withTime = true) {
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    char text[32];
    if (withTime) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day, time.hour,
                      time.minute, time.second);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    }
    return text;
}

// What python3-icalendar with recurring-ical-events reads from the text between two days, one line a thing shown
// (see sample_reader.py), sorted.
std::vector<std::string> ReadWithPython(const std::string& text, TDateTime first, TDateTime last) {
    // Has to live until the command has finished, since the shell reads the calendar from a file
    // in it.
    const test::TempDir folder;
    const fs::path file = folder.Write("sample.ics", text);
    // The Debian packages install for the system's interpreter, which may not be the first python3 on PATH.
    const std::string command = "/usr/bin/python3 " PELLMARA_DEMO_TEST_SOURCE "/sample_reader.py " + Iso(first, false) +
                                " " + Iso(last, false) + " <" + file.string() + " 2>&1";
    // The deleter closes the pipe if something below throws before the explicit close.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    // A read may return only part of the output, so blocks are appended until one comes back
    // empty.
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, count);
    }
    // Release gives up ownership first, so the pipe is not closed a second time by the deleter.
    // The exit status is known only now, and since errors go into the same pipe, a failing
    // reader's message is shown with the failure.
    EXPECT_EQ(pclose(pipe.release()), 0) << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct SampleMoment {
    const char* name;
    const char* zone;
    TDateTime utc;
    TDateTime today;       // the local day of the moment
    // Written out by hand instead of computed, because local arithmetic goes wrong around clock
    // changes. The call starts 12 minutes after the moment and ends 42 minutes after it: 08:00 UTC
    // in Berlin's summer gives 10:12 and 10:42.
    const char* callStart; // local
    const char* callEnd;
    // Days from today to the birthday; only a row where that day would be 29 February needs
    // another value.
    int birthdayInDays = 2;
};

void PrintTo(const SampleMoment& row, std::ostream* out) {
    *out << row.name;
}

class SampleDays : public testing::TestWithParam<SampleMoment> {};

TEST_P(SampleDays, EventsLandOnTheirDaysAroundTheMomentAndTheReminderIsDueTwoMinutesAfterIt) {
    const SampleMoment& row = GetParam();
    // Must be set before the calendar is made, since the sample's days are counted from the local
    // day.
    const test::InZone zone(row.zone);
    const LocaleTexts texts;
    const std::string text = MakeSampleCalendar(texts, row.utc);

    // Moves by calendar days first and adds the wall-clock time afterwards, so an event at 10:00
    // stays at 10:00 when the clocks change in between.
    const auto day = [&](int offset, int hour, int minute) {
        return Iso(IncDay(row.today, offset) + EncodeTime(hour, minute, 0));
    };
    const auto timed = [&](const std::string& start, const std::string& end, const std::string& summary,
                           const std::string& location, const std::string& description) {
        // The order of the fields must match what the Python reader prints, as the lines are
        // compared as plain text.
        return "EVENT|" + start + "|" + end + "|" + summary + "|" + location + "|" + description;
    };
    // The end of an all-day event is the day after its last one: a holiday on the 13th runs from
    // the 13th to the 14th.
    const auto allDay = [&](int offset, const std::string& summary) {
        return "EVENT|" + Iso(IncDay(row.today, offset), false) + "|" + Iso(IncDay(row.today, offset + 1), false) +
               "|" + summary + "||";
    };
    // The alarm is expected in UTC, unlike the events: for MidMonth it reads 08:02:00, ten minutes
    // before the call that starts at 10:12 local time.
    std::vector<std::string> expected = {
        "CALNAME|Pellmara sample",
        timed(row.callStart, row.callEnd, "Call Anna", "", texts.sampleCallDescription),
        "ALARM|" + Iso(row.utc + 2 * kOneMinute) + "|Call Anna",
        allDay(row.birthdayInDays, "Anna's birthday"),
        allDay(3, "Public holiday"),
        timed(day(5, 8, 0), day(7, 19, 0), "Trip to Lisbon", "Lisbon", texts.sampleTripDescription),
        // The meeting of tomorrow's weekday: since two weeks ago, next week's a day later at 14:00, the one in two
        // weeks cancelled.
        timed(day(9, 14, 0), day(9, 15, 0), "Team meeting", "Room 4", texts.sampleMeetingDescription),
    };
    // A weekly series from day -13 would also meet on days 8 and 15. Day 8 is the meeting moved to
    // day 9 above, and day 15 is the cancelled one, so both are left out here.
    for (const int offset : {-13, -6, 1, 22, 29, 36}) {
        expected.push_back(
            timed(day(offset, 10, 0), day(offset, 11, 0), "Team meeting", "Room 4", texts.sampleMeetingDescription));
    }
    std::sort(expected.begin(), expected.end());
    // The window reaches a week before the first meeting, so a series that began too early would
    // show. It ends on day 41, before the next meeting on day 43.
    EXPECT_EQ(ReadWithPython(text, IncDay(row.today, -20), IncDay(row.today, 41)), expected);
}

// Each row's local values are worked out from its zone. In New York 02:00 UTC on 1 July is still
// 22:00 on 30 June, so all offsets count from June's last day. In Kolkata 20:00 UTC is already
// 01:30 on the next day, which puts the call at 01:42.
const SampleMoment kSampleMoments[] = {
    {"MidMonth", "Europe/Berlin", EncodeDateTime(2026, 6, 10, 8, 0, 0), EncodeDate(2026, 6, 10), "2026-06-10T10:12:00",
     "2026-06-10T10:42:00"},
    // The weekly meeting and the trip reach into the next month, the birthday falls on its first day.
    {"MonthEnd", "Europe/Berlin", EncodeDateTime(2026, 4, 29, 12, 0, 0), EncodeDate(2026, 4, 29), "2026-04-29T14:12:00",
     "2026-04-29T14:42:00"},
    // Past midnight locally while UTC is still on the last day of January: the local day counts.
    {"LocalDayAheadOfUtcAcrossMonthEnd", "Europe/Berlin", EncodeDateTime(2026, 1, 31, 23, 30, 0),
     EncodeDate(2026, 2, 1), "2026-02-01T00:42:00", "2026-02-01T01:12:00"},
    {"LocalDayBehindUtc", "America/New_York", EncodeDateTime(2026, 7, 1, 2, 0, 0), EncodeDate(2026, 6, 30),
     "2026-06-30T22:12:00", "2026-06-30T22:42:00"},
    {"YearEnd", "America/New_York", EncodeDateTime(2026, 12, 30, 15, 0, 0), EncodeDate(2026, 12, 30),
     "2026-12-30T10:12:00", "2026-12-30T10:42:00"},
    {"HalfHourZone", "Asia/Kolkata", EncodeDateTime(2026, 6, 10, 20, 0, 0), EncodeDate(2026, 6, 11),
     "2026-06-11T01:42:00", "2026-06-11T02:12:00"},
    // 01:59:30 winter time; the call's start lies past the skipped hour, its reminder still two minutes after.
    {"SpringForward", "Europe/Berlin", EncodeDateTime(2026, 3, 29, 0, 59, 30), EncodeDate(2026, 3, 29),
     "2026-03-29T03:11:30", "2026-03-29T03:41:30"},
    // 02:30 summer time, in the hour that repeats: the call starts in the first 02:42, ends in the second 02:12.
    {"FallBackRepeatedHour", "Europe/Berlin", EncodeDateTime(2026, 10, 25, 0, 30, 0), EncodeDate(2026, 10, 25),
     "2026-10-25T02:42:00", "2026-10-25T02:12:00"},
    // The day after tomorrow is 29 February: the birthday moves to 1 March, so it comes every year.
    {"BirthdayOffLeapDay", "Europe/Berlin", EncodeDateTime(2028, 2, 27, 10, 0, 0), EncodeDate(2028, 2, 27),
     "2028-02-27T11:12:00", "2028-02-27T11:42:00", 3},
};

INSTANTIATE_TEST_SUITE_P(Moments, SampleDays, testing::ValuesIn(kSampleMoments),
                         [](const auto& info) { return info.param.name; });

// Texts with the characters iCalendar escapes, and lines long enough to fold inside two-octet letters.
TEST(SampleCalendar, TextsComeBackAsTheyWereAfterEscapingAndFolding) {
    const test::InZone zone("Europe/Berlin");
    LocaleTexts texts;
    // Holds the semicolon, the comma and the backslash, each of which has to be escaped in a text
    // value.
    texts.sampleCalendarName = "Пример; календаря, с \\ знаками";
    texts.sampleTrip = "Поездка в Лиссабон, Порту; и обратно";
    texts.sampleTripLocation = "Лиссабон";
    // The line break tests escaping, and the length forces several folds among Cyrillic letters,
    // which take two octets each.
    texts.sampleTripDescription = "Первая строка\nвторая строка, " + std::string(60, 'x') + " и ещё " +
                                  "очень длинное описание поездки, которое не помещается в одну строку файла";
    const TDateTime now = EncodeDateTime(2026, 6, 10, 8, 0, 0);
    // The trip starts five days after the moment, on 15 June, so it lies in this narrow window; it
    // is still listed with its full span to the 17th.
    const std::vector<std::string> lines =
        ReadWithPython(MakeSampleCalendar(texts, now), EncodeDate(2026, 6, 15), EncodeDate(2026, 6, 16));
    EXPECT_THAT(lines, testing::Contains("CALNAME|" + texts.sampleCalendarName));
    std::string description = texts.sampleTripDescription;
    // The reader prints a line break as a backslash and an n to keep each event on one line, so
    // the expected text gets the same two characters.
    description.replace(description.find('\n'), 1, "\\n");
    EXPECT_THAT(lines, testing::Contains("EVENT|2026-06-15T08:00:00|2026-06-17T19:00:00|" + texts.sampleTrip + "|" +
                                         texts.sampleTripLocation + "|" + description));
}

TEST(SampleCalendar, LinesAreFoldedAtSeventyFiveOctetsWithoutSplittingLetters) {
    const test::InZone zone("Europe/Berlin");
    LocaleTexts texts;
    // Single-octet letters fill the first lines, then two-octet ones follow, so that folds have to
    // fall among them.
    texts.sampleMeetingDescription = std::string(200, 'a') + std::string(40, 'b') +
                                     "ёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёё"
                                     "ёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёё";
    const std::string text = MakeSampleCalendar(texts, EncodeDateTime(2026, 6, 10, 8, 0, 0));
    // With CRLF at the very end, the loop below stops exactly at the end of the text.
    ASSERT_TRUE(text.ends_with("END:VCALENDAR\r\n"));
    std::size_t start = 0;
    int folded = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CRLF";
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        // The lines were cut at CRLF, so a line feed found here would be one without its carriage
        // return.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        ASSERT_FALSE(line.empty());
        // A line never begins inside a letter: its first octet is no UTF-8 continuation (after a fold's space).
        const unsigned char first = static_cast<unsigned char>(line[line[0] == ' ' ? 1 : 0]);
        EXPECT_NE(first & 0xC0U, 0x80U) << line;
        // Octets from 0xC0 up open a letter of several octets, so one at the end means that its
        // rest went to the next line. A cut further inside a longer letter shows up in the check
        // of the next line's first octet.
        const unsigned char last = static_cast<unsigned char>(line.back());
        EXPECT_LT(last, 0xC0U) << "a line never ends on the first octet of a letter: " << line;
        folded += line[0] == ' ' ? 1 : 0;
        start = end + 2;
    }
    // A first line of 75 octets and three more with 74 after the space hold 297. The description
    // alone is longer than that, so it takes four folds at least; fewer would mean that the long
    // text was not there.
    EXPECT_GE(folded, 4);
}

struct EscapeCase {
    const char* name;
    const char* text;
    const char* escaped;
};

class EscapeText : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeText, AsTextValuesNeedIt) {
    EXPECT_EQ(EscapeICalendarText(GetParam().text), GetParam().escaped);
}

// CRLF counts as one break and not two, and a lone carriage return is a break as well. A colon
// needs no escape in a text value.
const EscapeCase kEscapeCases[] = {
    {"Plain", "Team meeting", "Team meeting"}, {"Separators", "a,b;c", "a\\,b\\;c"},
    {"Backslash", "C:\\path", "C:\\\\path"},   {"LineBreaks", "one\ntwo\r\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
    {"ColonStays", "10:00", "10:00"},
};

INSTANTIATE_TEST_SUITE_P(Rows, EscapeText, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return info.param.name; });

TEST(ICalendarTimes, AreWrittenToTheRoundedSecond) {
    EXPECT_EQ(ICalendarDate(EncodeDate(2026, 3, 9)), "20260309");
    EXPECT_EQ(ICalendarLocalTime(EncodeDateTime(2026, 3, 9, 7, 5, 3)), "20260309T070503");
    // Rounding has to happen before the value is split into fields: 59.7 seconds on New Year's Eve
    // carry through minute, hour and day into 2027. The 3.4 seconds below round down.
    EXPECT_EQ(ICalendarLocalTime(EncodeDateTime(2026, 12, 31, 23, 59, 59, 700)), "20270101T000000");
    // The value is taken as UTC already: the hour stays 07 and only the Z is added.
    EXPECT_EQ(ICalendarUtcTime(EncodeDateTime(2026, 3, 9, 7, 5, 3, 400)), "20260309T070503Z");
}

class AddSample : public SettingsTest {};

TEST_F(AddSample, WritesTheFileAndSavesAnICalendarEntryReadingIt) {
    const test::InZone zone("Europe/Berlin");
    // Written before the store is made, which then starts with an empty calendar list.
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    SettingsStore settings(Locations());
    LocaleTexts texts;
    texts.sampleCalendarName = "Пример Pellmara";
    const TDateTime now = EncodeDateTime(2026, 6, 10, 8, 0, 0);

    const CalendarEntry& entry = AddSampleCalendar(settings, texts, now);

    const fs::path file = Data() / kSampleCalendarFileName;
    EXPECT_EQ(entry.source, file.string());
    EXPECT_EQ(ReadFile(file), MakeSampleCalendar(texts, now));
    EXPECT_THAT(entry.calendarid, testing::StartsWith("ical-"));
    // A second store reads from disk, which shows that the entry was saved and not just added in
    // memory.
    const SettingsStore reread(Locations());
    ASSERT_EQ(reread.Calendars().size(), 1u);
    const CalendarEntry& saved = *reread.Calendars().front();
    EXPECT_EQ(saved.type, CalendarType::ICalendar);
    EXPECT_EQ(saved.source, file.string());
    EXPECT_EQ(saved.calendarid, entry.calendarid);
    EXPECT_EQ(saved.calendarname, "Пример Pellmara");

    // Added again (after the user removed it): a fresh sample replaces the old file, under a new identifier.
    const std::string firstId = entry.calendarid;
    // The reference called entry must not be used after this, which is why its identifier was
    // copied first.
    settings.Calendars().clear();
    const TDateTime later = EncodeDateTime(2026, 9, 1, 8, 0, 0);
    const CalendarEntry& again = AddSampleCalendar(settings, texts, later);
    EXPECT_EQ(ReadFile(file), MakeSampleCalendar(texts, later));
    EXPECT_NE(again.calendarid, firstId);
}

TEST_F(AddSample, FailedSaveLeavesTheCalendarsAsTheyWere) {
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    SettingsStore settings(Locations());
    // The store has already read the file, so only the save meets the folder that takes its place.
    fs::remove(Data() / "settings.json");
    fs::create_directory(Data() / "settings.json"); // cannot be replaced by a file
    EXPECT_THROW(AddSampleCalendar(settings, LocaleTexts{}, EncodeDateTime(2026, 6, 10, 8, 0, 0)), std::runtime_error);
    // The new entry must be taken back when saving fails, or memory would show a calendar that the
    // disk does not have.
    EXPECT_TRUE(settings.Calendars().empty());
    EXPECT_TRUE(fs::is_directory(Data() / "settings.json"));
    // The edit is closed: options set now are committed at once.
    settings.Common().SetFirstDay(1);
    EXPECT_EQ(settings.Common().FirstDay(), 1);
}

} // namespace
} // namespace pellmara
