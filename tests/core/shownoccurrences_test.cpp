/*
 * Checks how a calendar's events become the occurrences shown in a window of days. Each test fills
 * events_, and Build hands the list to ShownOccurrences with the fixed first and last day;
 * Occurrences turns the result into short texts. Single events, series, and changed or cancelled
 * instances of a series all go through the same call. Results follow the order in which events
 * were added, not their times, so the expected lists depend on the order of the Add calls.
 */
#include "core/shownoccurrences.h"
#include "model/eventfactory.h"
#include "model/rangeoccurrences.h"
#include "model/recurrenceexpander.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

// The calendar window shows 42 days: here 30 December 2019 through 9 February 2020.
class ShownOccurrencesTest : public testing::Test {
protected:
    // The default formats are global and the expected texts are written in the English form, so
    // they are set before each test. The member saved_ is initialized before this body runs and
    // therefore still holds the previous formats.
    ShownOccurrencesTest() { SetDefaultFormatSettings(FormatSettings::EnglishUnitedStates()); }
    // Puts the earlier formats back so that later tests in the same process do not inherit the
    // English ones.
    ~ShownOccurrencesTest() override { SetDefaultFormatSettings(saved_); }

    OccurrenceList Build() const { return ShownOccurrences(kFirstDay, kLastDay, events_, "work"); }

    // "eventdate starttime-endtime" of every occurrence, for compact comparisons.
    std::vector<std::string> Occurrences() const {
        std::vector<std::string> occurrences;
        for (const Occurrence& occurrence : Build()) {
            occurrences.push_back(DateToStr(occurrence.eventdate) + " " + TimeToStr(occurrence.starttime) + "-" +
                                  TimeToStr(occurrence.endtime));
        }
        return occurrences;
    }

    // Both days are shown, so the window has 43870 - 43829 + 1 = 42 days. As whole numbers they
    // stand for midnight at the start of the day.
    static constexpr TDateTime kFirstDay = 43829; // 2019-12-30
    static constexpr TDateTime kLastDay = 43870;  // 2020-02-09
    CalendarEventList events_;

private:
    FormatSettings saved_ = DefaultFormatSettings();
};

TEST_F(ShownOccurrencesTest, RangeDaysAreTheOnesTheGridShows) {
    ASSERT_EQ(EncodeDate(2019, 12, 30), kFirstDay);
    ASSERT_EQ(EncodeDate(2020, 2, 9), kLastDay);
    RangeOccurrences range(kFirstDay, kLastDay, events_);
    EXPECT_EQ(range.RangeStart, kFirstDay);
    // RangeEnd is exclusive: the midnight after the last shown day, which keeps the whole of 9
    // February in range.
    EXPECT_EQ(range.RangeEnd, kLastDay + 1);
}

// One event ends on the day before the window and the other starts at the very midnight where it
// closes. The second shows that touching the exclusive end does not count as overlap.
TEST_F(ShownOccurrencesTest, NothingInRangeGivesNone) {
    EXPECT_TRUE(Build().empty());
    events_.Add(TimedEvent("old", EncodeDateTime(2019, 12, 29, 10, 0, 0), EncodeDateTime(2019, 12, 29, 11, 0, 0)));
    events_.Add(TimedEvent("later", EncodeDateTime(2020, 2, 10, 0, 0, 0), EncodeDateTime(2020, 2, 10, 1, 0, 0)));
    EXPECT_TRUE(Build().empty());
}

TEST_F(ShownOccurrencesTest, FillsEveryMember) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 14, 30, 0), EncodeDateTime(2020, 1, 15, 15, 45, 10));
    // The title is trimmed at both ends and the meeting link is picked out of free text in the
    // location. The second event has neither change, so it gets the factory's title "Event b" and
    // an empty link.
    event->Summary = " \t Planning\r\n";
    event->Location = "Zoom https://zoom.us/j/123456789";
    events_.Add(std::move(event));
    events_.Add(TimedEvent("b", EncodeDateTime(2020, 1, 16, 9, 0, 0), EncodeDateTime(2020, 1, 16, 10, 0, 0)));
    const OccurrenceList occurrences = Build();
    ASSERT_EQ(occurrences.size(), 2U);
    const Occurrence& first = occurrences[0];
    EXPECT_EQ(first.eventid, "a");
    EXPECT_EQ(first.calendarid, "work");
    EXPECT_EQ(first.eventdate, EncodeDate(2020, 1, 15));
    EXPECT_EQ(first.starttime, EncodeTime(14, 30, 0));
    EXPECT_EQ(first.endtime, EncodeTime(15, 45, 10));
    EXPECT_EQ(first.enddate, EncodeDate(2020, 1, 15));
    EXPECT_EQ(first.description, "Planning");
    EXPECT_FALSE(first.allday);
    // A single event has no original start; that member is filled for occurrences of a series.
    EXPECT_EQ(first.originalstart, "");
    EXPECT_EQ(first.meetinglink, "https://zoom.us/j/123456789");
    EXPECT_EQ(occurrences[1].meetinglink, "");
    EXPECT_EQ(occurrences[1].eventid, "b");
    EXPECT_EQ(occurrences[1].calendarid, "work");
    EXPECT_EQ(occurrences[1].description, "Event b");
    EXPECT_EQ(occurrences[1].starttime, EncodeTime(9, 0, 0));
}

// Only the ends of a title lose their spaces and line breaks; quotes, controls within and UTF-8 stay as they are.
TEST_F(ShownOccurrencesTest, TrimsOnlyControlsAndSpacesAtTheEnds) {
    auto quoted = TimedEvent("a", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    quoted->Id = R"(id"with\quote)";
    quoted->Summary = "Review \"Q1\"\tC:\\notes\x01 € ok\n";
    events_.Add(std::move(quoted));
    auto german = TimedEvent("b", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    // The bytes C2 A0 are a no-break space in UTF-8. It stays although it stands at the end, while
    // the line break after it is removed. Trimming it byte by byte could leave half a character
    // behind.
    german->Summary = "\n Überstunden für Jörg \xC2\xA0\n";
    events_.Add(std::move(german));
    const OccurrenceList occurrences = Build();
    ASSERT_EQ(occurrences.size(), 2U);
    EXPECT_EQ(occurrences[0].eventid, R"(id"with\quote)");
    EXPECT_EQ(occurrences[0].description, "Review \"Q1\"\tC:\\notes\x01 € ok");
    EXPECT_EQ(occurrences[1].description, "Überstunden für Jörg \xC2\xA0");
}

TEST_F(ShownOccurrencesTest, SingleEventsAreIncludedWhenTheyOverlapTheShownDays) {
    events_.Add(TimedEvent("last-day", EncodeDateTime(2020, 2, 9, 10, 0, 0), EncodeDateTime(2020, 2, 9, 11, 0, 0)));
    events_.Add(
        TimedEvent("late-evening", EncodeDateTime(2020, 2, 9, 23, 0, 0), EncodeDateTime(2020, 2, 10, 0, 30, 0)));
    events_.Add(TimedEvent("first-day-midnight", kFirstDay, kFirstDay + kOneHour));
    // Begins at 11 PM on 29 December and reaches one hour into the window. It is kept with its
    // real start day and is not clipped to the first shown day.
    events_.Add(TimedEvent("before", kFirstDay - kOneHour, kFirstDay + kOneHour));
    // Starts exactly at the exclusive end, so it is the one event missing from the expected list.
    events_.Add(TimedEvent("after", kLastDay + 1, kLastDay + 1 + kOneHour));
    events_.Add(AllDayEvent("all-day-last", kLastDay));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"02/09/2020 10:00:00 AM-11:00:00 AM", "02/09/2020 11:00:00 PM-12:30:00 AM",
                                        "12/30/2019 12:00:00 AM-01:00:00 AM", "12/29/2019 11:00:00 PM-01:00:00 AM",
                                        "02/09/2020 12:00:00 AM-12:00:00 AM"}));
}

// The event without an end is dropped quietly, and so is the cancelled one, although its times
// would put it in the window.
TEST_F(ShownOccurrencesTest, EventsWithoutStartEndOrThatAreCancelledGiveNothing) {
    auto noEnd = TimedEvent("no-end", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    noEnd->End.reset();
    events_.Add(std::move(noEnd));
    auto cancelled =
        TimedEvent("cancelled", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    cancelled->Status = "cancelled";
    events_.Add(std::move(cancelled));
    EXPECT_EQ(Build().size(), 0U);
}

// The series starts on 1 June, long before the window, so the expansion has to pass over the
// earlier days without returning them. Index 0 must be 30 December and index 41 must be 9
// February.
TEST_F(ShownOccurrencesTest, ADailySeriesGivesOneOccurrencePerShownDay) {
    events_.Add(TimedEvent("daily", EncodeDateTime(2019, 6, 1, 8, 15, 0), EncodeDateTime(2019, 6, 1, 9, 0, 0),
                           {"RRULE:FREQ=DAILY"}));
    const OccurrenceList occurrences = Build();
    ASSERT_EQ(occurrences.size(), 42U);
    for (std::size_t day = 0; day < occurrences.size(); ++day) {
        EXPECT_EQ(occurrences[day].eventid, "daily");
        EXPECT_EQ(occurrences[day].eventdate, kFirstDay + static_cast<double>(day));
        EXPECT_EQ(occurrences[day].starttime, EncodeTime(8, 15, 0));
        EXPECT_EQ(occurrences[day].endtime, EncodeTime(9, 0, 0));
    }
}

TEST_F(ShownOccurrencesTest, ASeriesInAnotherZoneShowsItsLocalTimes) {
    // Tuesdays 09:00 in New York from October: 15:00 in Berlin in winter; the twentieth is after the range.
    events_.Add(TimedEvent("ny", EncodeDateTime(2019, 10, 1, 15, 0, 0), EncodeDateTime(2019, 10, 1, 16, 0, 0),
                           {"RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=20"}, "America/New_York"));
    const auto occurrences = Occurrences();
    ASSERT_FALSE(occurrences.empty());
    EXPECT_EQ(occurrences.front(), "12/31/2019 03:00:00 PM-04:00:00 PM");
    EXPECT_EQ(occurrences.size(), 6U);
}

// The rule alone gives 6, 13, 20 and 27 January and 3 February. The 20th is excluded by EXDATE,
// the 27th is cancelled and the 13th has moved, which leaves two from the series plus the moved
// one.
TEST_F(ShownOccurrencesTest, ChangedCancelledAndExcludedOccurrencesAreReplaced) {
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    auto series =
        TimedEvent("weekly", start, start + kOneHour,
                   {"EXDATE;TZID=Europe/Berlin:20200120T090000", "RRULE:FREQ=WEEKLY;COUNT=5"}, "Europe/Berlin");
    // The first time names the occurrence being replaced, 13 January at 9:00; the other two are
    // its new start and end, 14 January from 11:00 to 12:00.
    auto moved = ChangedInstance(*series, start + 7, start + 8 + 2 * kOneHour, start + 8 + 3 * kOneHour);
    auto cancelled = CancelledInstance(*series, start + 14 + 7);
    // The instances are built before this line because they read the series through its pointer,
    // which the move hands over to the list. The moved one is added last and so comes last in the
    // result.
    events_.Add(std::move(series));
    events_.Add(std::move(cancelled));
    events_.Add(std::move(moved));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"01/06/2020 09:00:00 AM-10:00:00 AM", "02/03/2020 09:00:00 AM-10:00:00 AM",
                                        "01/14/2020 11:00:00 AM-12:00:00 PM"}));
}

TEST_F(ShownOccurrencesTest, AChangedAllDayInstanceReplacesItsDate) {
    auto series = AllDayEvent("birthday", EncodeDate(2020, 1, 1), {"RRULE:FREQ=DAILY;COUNT=3"});
    auto moved = ChangedInstance(*series, EncodeDate(2020, 1, 2), EncodeDate(2020, 1, 5), EncodeDate(2020, 1, 6));
    // An all-day series identifies its occurrences by date, so the original start is set as a day
    // without a time. The occurrence of 2 January then gives way to the one on 5 January.
    moved->OriginalStartTime = Day(EncodeDate(2020, 1, 2));
    events_.Add(std::move(series));
    events_.Add(std::move(moved));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"01/01/2020 12:00:00 AM-12:00:00 AM", "01/03/2020 12:00:00 AM-12:00:00 AM",
                                        "01/05/2020 12:00:00 AM-12:00:00 AM"}));
}

// A bad rule or exception date costs the whole event, not the whole list. The series bad-exdate
// has a usable rule but gives nothing, because 30 February does not exist. There is one warning
// for each bad event, in list order.
TEST_F(ShownOccurrencesTest, AMalformedRuleIsLoggedAndTheOtherEventsStillCount) {
    CapturedLog log;
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    events_.Add(TimedEvent("good-before", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;COUNT=2"}));
    events_.Add(TimedEvent("bad-until", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;UNTIL=2020XX01"}));
    events_.Add(TimedEvent("bad-exdate", start, start + kOneHour, {"RRULE:FREQ=DAILY", "EXDATE:20200230T090000Z"}));
    events_.Add(TimedEvent("single", start, start + kOneHour));
    const OccurrenceList occurrences = Build();
    ASSERT_EQ(occurrences.size(), 3U);
    EXPECT_EQ(occurrences[0].eventid, "good-before");
    EXPECT_EQ(occurrences[1].eventid, "good-before");
    EXPECT_EQ(occurrences[2].eventid, "single");
    ASSERT_EQ(log.Warnings().size(), 2U);
    EXPECT_NE(log.Warnings()[0].find("bad-until@google.com"), std::string::npos) << log.Warnings()[0];
    EXPECT_NE(log.Warnings()[1].find("20200230T090000Z"), std::string::npos) << log.Warnings()[1];
}

// Each occurrence keeps its own identity: "eventid originalstart eventdate..enddate allday description".
TEST_F(ShownOccurrencesTest, EveryOccurrenceCarriesItsIdentityAndTheDaysItCovers) {
    const TDateTime monday = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    // The two occurrences of this series fall on the same day, at 9:00 and 17:00, so the event id
    // and the date do not tell them apart but the original start does.
    auto twice = TimedEvent("twice", monday, monday + kOneHour, {"RRULE:FREQ=DAILY;COUNT=2;BYHOUR=9,17"});
    auto weekly = TimedEvent("weekly", monday, monday + kOneHour, {"RRULE:FREQ=WEEKLY;COUNT=4"});
    // Moves the occurrence two hours earlier on the same day. Its original start must still read
    // 09:00, as that is what ties it to its place in the series.
    auto moved = ChangedInstance(*weekly, monday + 7, monday + 7 - 2 * kOneHour, monday + 7 - kOneHour);
    auto retitled = ChangedInstance(*weekly, monday + 14, monday + 14, monday + 14 + kOneHour);
    retitled->Id = "weekly_retitled";
    retitled->Summary = "Retitled";
    auto cancelled = CancelledInstance(*weekly, monday + 21);
    events_.Add(std::move(twice));
    events_.Add(std::move(weekly));
    events_.Add(std::move(moved));
    events_.Add(std::move(retitled));
    events_.Add(std::move(cancelled));
    events_.Add(TimedEvent("night", EncodeDateTime(2020, 1, 10, 22, 0, 0), EncodeDateTime(2020, 1, 11, 2, 0, 0)));
    // An event that ends exactly at midnight does not cover the day that begins there, so its end
    // day is 12 January. The event "night" runs until 2:00 and does cover its second day.
    events_.Add(TimedEvent("to-midnight", EncodeDateTime(2020, 1, 12, 22, 0, 0), EncodeDate(2020, 1, 13)));
    auto trip = AllDayEvent("trip", EncodeDate(2019, 12, 25));
    // The end of an all-day event is the day after its last one, so an end of 2 January gives the
    // end day 1 January. The trip begins before the window and is shown because it reaches into
    // it.
    trip->End = Day(EncodeDate(2020, 1, 2));
    events_.Add(std::move(trip));
    events_.Add(AllDayEvent("holiday", EncodeDate(2020, 2, 9), {"RRULE:FREQ=YEARLY"}));

    std::vector<std::string> rows;
    for (const Occurrence& occurrence : Build()) {
        rows.push_back(occurrence.eventid + " " + occurrence.originalstart + " " + DateToStr(occurrence.eventdate) +
                       ".." + DateToStr(occurrence.enddate) + (occurrence.allday ? " all-day " : " ") +
                       occurrence.description);
    }
    // Two spaces after an id mean an empty original start, as for the single events. All-day
    // series carry a date alone, as in "holiday 20200209".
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

TEST_F(ShownOccurrencesTest, ASeriesGivesAtMostTheBoundAndSaysSo) {
    CapturedLog log;
    std::string hours = "BYHOUR=0";
    std::string minutes = "BYMINUTE=0";
    std::string seconds = "BYSECOND=0";
    // Lists all 24 hours, 60 minutes and 60 seconds, so the daily rule yields 86400 occurrences a
    // day. Zero is already in the strings, which is why the loop starts at 1.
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
    const OccurrenceList occurrences = Build();
    // The bound applies to the series and not to the whole result: the single event added after it
    // still comes through as the one extra.
    ASSERT_EQ(occurrences.size(), kOccurrenceBound + 1);
    EXPECT_EQ(occurrences[0].starttime, 0);
    // The series begins on 1 December, but the occurrences before the window do not use up the
    // bound, so the first one returned is on the first shown day.
    EXPECT_EQ(occurrences[0].eventdate, EncodeDate(2019, 12, 30));
    // With one occurrence per second from midnight, 0:16:39 is second 999 and so the thousandth
    // occurrence, which fits a bound of 1000.
    EXPECT_EQ(occurrences[kOccurrenceBound - 1].starttime, EncodeTime(0, 16, 39));
    EXPECT_EQ(occurrences[kOccurrenceBound].eventid, "after");
    ASSERT_EQ(log.Warnings().size(), 1U);
    EXPECT_NE(log.Warnings()[0].find("every-second"), std::string::npos) << log.Warnings()[0];
}

} // namespace
} // namespace pellmara::test
