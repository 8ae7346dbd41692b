/*
 * Checks the JSON messages that OccurrenceMessageWriter builds from an event list for the days of
 * the calendar window. Each test fills the fixture's list and then reads the result as raw text,
 * as parsed JSON or as short strings of date and times. The tests cover which events overlap the
 * window, how series expand, how changed and cancelled instances take the place of occurrences,
 * and what happens with malformed or excessive rules. Messages follow the order in which events
 * were added, so the expected lists depend on that order.
 */
#include "eventfactory.h"
#include "model/occurrencemessagewriter.h"
#include "model/recurrenceexpander.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pellmara::test {
namespace {

// The calendar window shows 42 days: here 30 December 2019 through 9 February 2020.
class EventParserTest : public testing::Test {
protected:
    // Dates and times in the messages follow the default format settings, so these are fixed here;
    // otherwise expectations such as "02:30:00 PM" would depend on the machine.
    EventParserTest() { SetDefaultFormatSettings(FormatSettings::EnglishUnitedStates()); }
    ~EventParserTest() override { SetDefaultFormatSettings(saved_); }

    // A new writer is made on each call, so a test can add events between two calls and see the
    // new result.
    std::string Text() const { return OccurrenceMessageWriter(kFirstDay, kLastDay, events_).BuildMessages(); }

    // The array as the host reads it; a text that is not valid JSON fails the test here.
    nlohmann::ordered_json Build() const { return nlohmann::ordered_json::parse(Text()); }

    // "eventdate starttime-endtime" of every message, for compact comparisons.
    std::vector<std::string> Occurrences() const {
        std::vector<std::string> occurrences;
        for (const auto& message : Build()) {
            occurrences.push_back(message["eventdate"].get<std::string>() + " " +
                                  message["starttime"].get<std::string>() + "-" +
                                  message["endtime"].get<std::string>());
        }
        return occurrences;
    }

    // Day numbers of a TDateTime, where 1.0 is one day. Both days are shown: 43870 - 43829 + 1 =
    // 42.
    static constexpr TDateTime kFirstDay = 43829; // 2019-12-30
    static constexpr TDateTime kLastDay = 43870;  // 2020-02-09
    CalendarEventList events_;

private:
    // Member initializers run before the constructor body, so this holds the settings as they were
    // before the fixture changed them.
    FormatSettings saved_ = DefaultFormatSettings();
};

TEST_F(EventParserTest, RangeDaysAreTheOnesTheGridShows) {
    // Ties the two day numbers to their calendar dates; the other tests mix both forms.
    ASSERT_EQ(EncodeDate(2019, 12, 30), kFirstDay);
    ASSERT_EQ(EncodeDate(2020, 2, 9), kLastDay);
    OccurrenceMessageWriter parser(kFirstDay, kLastDay, events_);
    EXPECT_EQ(parser.RangeStart, kFirstDay);
    // The range end is exclusive: it is the midnight after the last shown day, so events late on
    // that day still fall inside.
    EXPECT_EQ(parser.RangeEnd, kLastDay + 1);
}

TEST_F(EventParserTest, NothingInRangeGivesAnEmptyArray) {
    EXPECT_EQ(Text(), "[]");
    events_.Add(TimedEvent("old", EncodeDateTime(2019, 12, 29, 10, 0, 0), EncodeDateTime(2019, 12, 29, 11, 0, 0)));
    // Starts exactly at the range end, 10 February at 00:00, and is therefore outside.
    events_.Add(TimedEvent("later", EncodeDateTime(2020, 2, 10, 0, 0, 0), EncodeDateTime(2020, 2, 10, 1, 0, 0)));
    EXPECT_EQ(Text(), "[]");
}

TEST_F(EventParserTest, WritesTheMembersInOrderWithRegionalFormats) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 14, 30, 0), EncodeDateTime(2020, 1, 15, 15, 45, 10));
    event->Summary = " \t Planning\r\n";
    // The meeting link is taken from the location. The second event has no link, and its message
    // leaves out the "meetinglink" member, whereas "originalstart" is written even when empty.
    event->Location = "Zoom https://zoom.us/j/123456789";
    events_.Add(std::move(event));
    events_.Add(TimedEvent("b", EncodeDateTime(2020, 1, 16, 9, 0, 0), EncodeDateTime(2020, 1, 16, 10, 0, 0)));
    // Compares the raw text, because the order of the members and the lack of whitespace are part
    // of what is checked.
    EXPECT_EQ(OccurrenceMessageWriter(kFirstDay, kLastDay, events_, "work").BuildMessages(),
              R"([{"eventid":"a","eventdate":"01/15/2020","starttime":"02:30:00 PM","endtime":"03:45:10 PM",)"
              R"("enddate":"01/15/2020","description":"Planning","allday":false,"calendarid":"work",)"
              R"("meetinglink":"https://zoom.us/j/123456789","originalstart":""},)"
              R"({"eventid":"b","eventdate":"01/16/2020","starttime":"09:00:00 AM","endtime":"10:00:00 AM",)"
              R"("enddate":"01/16/2020","description":"Event b","allday":false,"calendarid":"work",)"
              R"("originalstart":""}])");
}

TEST_F(EventParserTest, TextsNeedingEscapesReadBackUnchanged) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    event->Id = R"(id"with\quote)";
    // The quotes, tab, backslash and control character inside the text must survive the round
    // trip; just the line break at the end is trimmed.
    event->Summary = "Review \"Q1\"\tC:\\notes\x01 € ok\n";
    events_.Add(std::move(event));
    const auto message = Build().at(0);
    EXPECT_EQ(message["eventid"], R"(id"with\quote)");
    EXPECT_EQ(message["description"], "Review \"Q1\"\tC:\\notes\x01 € ok");
}

TEST_F(EventParserTest, TrimsOnlyControlsAndSpacesKeepingUtf8) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    // The no-break space, bytes C2 A0, is not trimmed. Where char is signed, such bytes are
    // negative and compare below a space, so a plain "less than or equal to space" test would cut
    // UTF-8 text apart.
    event->Summary = "\n Überstunden für Jörg \xC2\xA0\n";
    events_.Add(std::move(event));
    EXPECT_EQ(Build()[0]["description"], "Überstunden für Jörg \xC2\xA0");
}

TEST_F(EventParserTest, SingleEventsAreIncludedWhenTheyOverlapTheShownDays) {
    events_.Add(TimedEvent("last-day", EncodeDateTime(2020, 2, 9, 10, 0, 0), EncodeDateTime(2020, 2, 9, 11, 0, 0)));
    // Ends after the window has closed, but its start lies inside, which is enough.
    events_.Add(
        TimedEvent("late-evening", EncodeDateTime(2020, 2, 9, 23, 0, 0), EncodeDateTime(2020, 2, 10, 0, 30, 0)));
    events_.Add(TimedEvent("first-day-midnight", kFirstDay, kFirstDay + kOneHour));
    // Starts at 23:00 on the day before the window and ends at 01:00 on the first day. It is
    // included with its real date, 12/29/2019, not one cut to the window.
    events_.Add(TimedEvent("before", kFirstDay - kOneHour, kFirstDay + kOneHour));
    // The one event here that is left out: it starts at the exclusive range end.
    events_.Add(TimedEvent("after", kLastDay + 1, kLastDay + 1 + kOneHour));
    events_.Add(AllDayEvent("all-day-last", kLastDay));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"02/09/2020 10:00:00 AM-11:00:00 AM", "02/09/2020 11:00:00 PM-12:30:00 AM",
                                        "12/30/2019 12:00:00 AM-01:00:00 AM", "12/29/2019 11:00:00 PM-01:00:00 AM",
                                        "02/09/2020 12:00:00 AM-12:00:00 AM"}));
}

TEST_F(EventParserTest, EventsWithoutStartEndOrThatAreCancelledGiveNothing) {
    auto noEnd = TimedEvent("no-end", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    // An event that lacks its end is skipped without disturbing the rest.
    noEnd->End.reset();
    events_.Add(std::move(noEnd));
    auto cancelled =
        TimedEvent("cancelled", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    cancelled->Status = "cancelled";
    events_.Add(std::move(cancelled));
    EXPECT_EQ(Build().size(), 0U);
}

TEST_F(EventParserTest, ADailySeriesGivesOneMessagePerShownDay) {
    // The series begins months before the window, so the expansion has to reach the window without
    // writing the earlier days.
    events_.Add(TimedEvent("daily", EncodeDateTime(2019, 6, 1, 8, 15, 0), EncodeDateTime(2019, 6, 1, 9, 0, 0),
                           {"RRULE:FREQ=DAILY"}));
    const auto messages = Build();
    // One message for each shown day. The assertion stops the test here, so the loop below cannot
    // pass on an empty array.
    ASSERT_EQ(messages.size(), 42U);
    for (std::size_t day = 0; day < messages.size(); ++day) {
        EXPECT_EQ(messages[day]["eventid"], "daily");
        // The index is the distance in days from the first shown day: day 2 is 43831, or
        // 01/01/2020.
        EXPECT_EQ(messages[day]["eventdate"], DateToStr(kFirstDay + static_cast<double>(day)));
        EXPECT_EQ(messages[day]["starttime"], "08:15:00 AM");
        EXPECT_EQ(messages[day]["endtime"], "09:00:00 AM");
    }
}

TEST_F(EventParserTest, ASeriesInAnotherZoneShowsItsLocalTimes) {
    // Tuesdays 09:00 in New York from October: 15:00 in Berlin in winter; the twentieth is after the range.
    events_.Add(TimedEvent("ny", EncodeDateTime(2019, 10, 1, 15, 0, 0), EncodeDateTime(2019, 10, 1, 16, 0, 0),
                           {"RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=20"}, "America/New_York"));
    const auto occurrences = Occurrences();
    ASSERT_FALSE(occurrences.empty());
    EXPECT_EQ(occurrences.front(), "12/31/2019 03:00:00 PM-04:00:00 PM");
    // The Tuesdays are 31 December, 7, 14, 21 and 28 January, and 4 February. These are the 14th
    // to 19th occurrences; the 20th, on 11 February, lies outside.
    EXPECT_EQ(occurrences.size(), 6U);
}

// The rule gives 6, 13, 20 and 27 January and 3 February. The 13th is moved, the 20th is excluded
// by EXDATE and the 27th is cancelled, which leaves the first and the last. The excluded date
// still uses up one of the five counted occurrences.
TEST_F(EventParserTest, ChangedCancelledAndExcludedOccurrencesAreReplaced) {
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    auto series =
        TimedEvent("weekly", start, start + kOneHour,
                   {"EXDATE;TZID=Europe/Berlin:20200120T090000", "RRULE:FREQ=WEEKLY;COUNT=5"}, "Europe/Berlin");
    // Both instances are built before the series is moved into the list, because they read its id.
    // The moved one goes from 13 January at 09:00 to 14 January at 11:00.
    auto moved = ChangedInstance(*series, start + 7, start + 8 + 2 * kOneHour, start + 8 + 3 * kOneHour);
    auto cancelled = CancelledInstance(*series, start + 14 + 7);
    events_.Add(std::move(series));
    events_.Add(std::move(cancelled));
    events_.Add(std::move(moved));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"01/06/2020 09:00:00 AM-10:00:00 AM", "02/03/2020 09:00:00 AM-10:00:00 AM",
                                        "01/14/2020 11:00:00 AM-12:00:00 PM"}));
}

TEST_F(EventParserTest, AChangedAllDayInstanceReplacesItsDate) {
    auto series = AllDayEvent("birthday", EncodeDate(2020, 1, 1), {"RRULE:FREQ=DAILY;COUNT=3"});
    auto moved = ChangedInstance(*series, EncodeDate(2020, 1, 2), EncodeDate(2020, 1, 5), EncodeDate(2020, 1, 6));
    // Occurrences of an all-day series are identified by date alone, so the timed original start
    // set by the helper is replaced by an all-day one.
    moved->OriginalStartTime = Day(EncodeDate(2020, 1, 2));
    events_.Add(std::move(series));
    events_.Add(std::move(moved));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"01/01/2020 12:00:00 AM-12:00:00 AM", "01/03/2020 12:00:00 AM-12:00:00 AM",
                                        "01/05/2020 12:00:00 AM-12:00:00 AM"}));
}

// A series whose lines cannot be read gives no messages and one warning, and the events before and
// after it are unaffected.
TEST_F(EventParserTest, AMalformedRuleIsLoggedAndTheOtherEventsStillCount) {
    CapturedLog log;
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    events_.Add(TimedEvent("good-before", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;COUNT=2"}));
    events_.Add(TimedEvent("bad-until", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;UNTIL=2020XX01"}));
    // The rule itself is valid, but 30 February does not exist. The whole series is dropped, not
    // just the bad exclusion, since otherwise the excluded day would appear as a normal
    // occurrence.
    events_.Add(TimedEvent("bad-exdate", start, start + kOneHour, {"RRULE:FREQ=DAILY", "EXDATE:20200230T090000Z"}));
    events_.Add(TimedEvent("single", start, start + kOneHour));
    const auto messages = Build();
    // Two messages from the good series, on 6 and 13 January, and one from the single event.
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_EQ(messages[0]["eventid"], "good-before");
    EXPECT_EQ(messages[1]["eventid"], "good-before");
    EXPECT_EQ(messages[2]["eventid"], "single");
    ASSERT_EQ(log.Warnings().size(), 2U);
    // Warnings come in list order. The first must name the event's UID, the second the value that
    // could not be read.
    EXPECT_NE(log.Warnings()[0].find("bad-until@google.com"), std::string::npos) << log.Warnings()[0];
    EXPECT_NE(log.Warnings()[1].find("20200230T090000Z"), std::string::npos) << log.Warnings()[1];
}

// Each occurrence keeps its own identity: "eventid originalstart eventdate..enddate allday description".
TEST_F(EventParserTest, EveryOccurrenceCarriesItsIdentityAndTheDaysItCovers) {
    const TDateTime monday = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    // Two occurrences on the same day, at 09:00 and 17:00, share an event id and a date, so the
    // original start is what tells them apart.
    auto twice = TimedEvent("twice", monday, monday + kOneHour, {"RRULE:FREQ=DAILY;COUNT=2;BYHOUR=9,17"});
    auto weekly = TimedEvent("weekly", monday, monday + kOneHour, {"RRULE:FREQ=WEEKLY;COUNT=4"});
    // Moved two hours earlier, to 07:00, yet its original start stays 20200113T090000, the place
    // in the series that it fills.
    auto moved = ChangedInstance(*weekly, monday + 7, monday + 7 - 2 * kOneHour, monday + 7 - kOneHour);
    auto retitled = ChangedInstance(*weekly, monday + 14, monday + 14, monday + 14 + kOneHour);
    // The helper gives each changed instance the same id, so the second one needs its own.
    retitled->Id = "weekly_retitled";
    retitled->Summary = "Retitled";
    // Removes the fourth occurrence, on 27 January. With two others changed, the series itself
    // writes just the first.
    auto cancelled = CancelledInstance(*weekly, monday + 21);
    events_.Add(std::move(twice));
    events_.Add(std::move(weekly));
    events_.Add(std::move(moved));
    events_.Add(std::move(retitled));
    events_.Add(std::move(cancelled));
    events_.Add(TimedEvent("night", EncodeDateTime(2020, 1, 10, 22, 0, 0), EncodeDateTime(2020, 1, 11, 2, 0, 0)));
    // Ends exactly at midnight, so it does not cover 13 January and its end date stays 01/12/2020.
    events_.Add(TimedEvent("to-midnight", EncodeDateTime(2020, 1, 12, 22, 0, 0), EncodeDate(2020, 1, 13)));
    auto trip = AllDayEvent("trip", EncodeDate(2019, 12, 25));
    // The all-day end is exclusive too: 2 January here means that the last covered day is 1
    // January. The trip began before the window and keeps its real start date.
    trip->End = Day(EncodeDate(2020, 1, 2));
    events_.Add(std::move(trip));
    // The original start of an all-day occurrence is a date without a time, 20200209.
    events_.Add(AllDayEvent("holiday", EncodeDate(2020, 2, 9), {"RRULE:FREQ=YEARLY"}));

    std::vector<std::string> rows;
    for (const auto& message : Build()) {
        rows.push_back(message["eventid"].get<std::string>() + " " + message["originalstart"].get<std::string>() + " " +
                       message["eventdate"].get<std::string>() + ".." + message["enddate"].get<std::string>() +
                       (message["allday"].get<bool>() ? " all-day " : " ") + message["description"].get<std::string>());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "twice 20200106T090000 01/06/2020..01/06/2020 Event twice",
                        "twice 20200106T170000 01/06/2020..01/06/2020 Event twice",
                        "weekly 20200106T090000 01/06/2020..01/06/2020 Event weekly",
                        "weekly_changed 20200113T090000 01/13/2020..01/13/2020 Event weekly_changed",
                        "weekly_retitled 20200120T090000 01/20/2020..01/20/2020 Retitled",
                        "night  01/10/2020..01/11/2020 Event night",
                        "to-midnight  01/12/2020..01/12/2020 Event to-midnight",
                        "trip  12/25/2019..01/01/2020 all-day Event trip",
                        "holiday 20200209 02/09/2020..02/09/2020 all-day Event holiday",
                    }));
}

TEST_F(EventParserTest, ASeriesGivesAtMostTheBoundAndSaysSo) {
    CapturedLog log;
    std::string hours = "BYHOUR=0";
    std::string minutes = "BYMINUTE=0";
    std::string seconds = "BYSECOND=0";
    // Lists each hour, minute and second, so the rule matches every second of a day: 24 * 60 * 60
    // = 86,400 occurrences.
    for (int i = 1; i < 60; ++i) {
        if (i < 24) {
            hours += "," + std::to_string(i);
        }
        minutes += "," + std::to_string(i);
        seconds += "," + std::to_string(i);
    }
    const std::string rule = "RRULE:FREQ=DAILY;" + hours + ";" + minutes + ";" + seconds;
    ASSERT_EQ(rule.size(), 443U); // 3.6 million occurrences in 42 days
    events_.Add(
        TimedEvent("every-second", EncodeDateTime(2019, 12, 1, 0, 0, 0), EncodeDateTime(2019, 12, 1, 0, 0, 1), {rule}));
    events_.Add(TimedEvent("after", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0)));
    const auto messages = Build();
    // The bound applies to each series by itself, so the event added after it still gets its
    // message.
    ASSERT_EQ(messages.size(), kOccurrenceBound + 1);
    EXPECT_EQ(messages[0]["starttime"], "12:00:00 AM");
    // Occurrences from 1 December up to the window do not use up the bound: the first message is
    // at midnight of the first shown day.
    EXPECT_EQ(messages[0]["eventdate"], "12/30/2019");
    // 16 minutes and 39 seconds are 999 seconds after midnight, so this is the thousandth
    // occurrence, counted from zero.
    EXPECT_EQ(messages[kOccurrenceBound - 1]["starttime"], "12:16:39 AM");
    EXPECT_EQ(messages[kOccurrenceBound]["eventid"], "after");
    // Cutting the series short is reported once, not for each occurrence left out.
    ASSERT_EQ(log.Warnings().size(), 1U);
    EXPECT_NE(log.Warnings()[0].find("every-second"), std::string::npos) << log.Warnings()[0];
}

} // namespace
} // namespace pellmara::test
