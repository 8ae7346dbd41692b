#include "eventfactory.h"
#include "model/eventparser.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pellmara::test {
namespace {

// The calendar window shows 42 days: here 30 December 2019 through 9 February 2020.
class EventParserTest : public testing::Test {
protected:
    EventParserTest() { SetDefaultFormatSettings(FormatSettings::EnglishUnitedStates()); }
    ~EventParserTest() override { SetDefaultFormatSettings(saved_); }

    std::string Text() const { return TmoEventParser(kFirstDay, kLastDay, events_).BuildMessages(); }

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

    static constexpr TDateTime kFirstDay = 43829; // 2019-12-30
    static constexpr TDateTime kLastDay = 43870;  // 2020-02-09
    TEventList events_;

private:
    FormatSettings saved_ = DefaultFormatSettings();
};

TEST_F(EventParserTest, RangeDaysAreTheOnesTheGridShows) {
    ASSERT_EQ(EncodeDate(2019, 12, 30), kFirstDay);
    ASSERT_EQ(EncodeDate(2020, 2, 9), kLastDay);
    TmoEventParser parser(kFirstDay, kLastDay, events_);
    EXPECT_EQ(parser.RangeStart, kFirstDay);
    EXPECT_EQ(parser.RangeEnd, kLastDay + 1);
}

TEST_F(EventParserTest, NothingInRangeGivesAnEmptyArray) {
    EXPECT_EQ(Text(), "[]");
    events_.Add(TimedEvent("old", EncodeDateTime(2019, 12, 29, 10, 0, 0), EncodeDateTime(2019, 12, 29, 11, 0, 0)));
    events_.Add(TimedEvent("later", EncodeDateTime(2020, 2, 10, 0, 0, 0), EncodeDateTime(2020, 2, 10, 1, 0, 0)));
    EXPECT_EQ(Text(), "[]");
}

TEST_F(EventParserTest, WritesTheMembersInOrderWithRegionalFormats) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 14, 30, 0), EncodeDateTime(2020, 1, 15, 15, 45, 10));
    event->Summary = " \t Planning\r\n";
    event->ColorId = "7";
    events_.Add(std::move(event));
    events_.Add(TimedEvent("b", EncodeDateTime(2020, 1, 16, 9, 0, 0), EncodeDateTime(2020, 1, 16, 10, 0, 0)));
    EXPECT_EQ(Text(), R"([{"eventid":"a@google.com","eventdate":"01/15/2020","starttime":"02:30:00 PM",)"
                      R"("endtime":"03:45:10 PM","description":"Planning","colorid":"7"},)"
                      R"({"eventid":"b@google.com","eventdate":"01/16/2020","starttime":"09:00:00 AM",)"
                      R"("endtime":"10:00:00 AM","description":"Event b","colorid":""}])");
}

TEST_F(EventParserTest, TextsNeedingEscapesReadBackUnchanged) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    event->ICalUID = R"(id"with\quote@google.com)";
    event->Summary = "Review \"Q1\"\tC:\\notes\x01 € ok\n";
    event->ColorId = "\"";
    events_.Add(std::move(event));
    const auto message = Build().at(0);
    EXPECT_EQ(message["eventid"], R"(id"with\quote@google.com)");
    EXPECT_EQ(message["description"], "Review \"Q1\"\tC:\\notes\x01 € ok");
    EXPECT_EQ(message["colorid"], "\"");
}

TEST_F(EventParserTest, TrimsOnlyControlsAndSpacesKeepingUtf8) {
    auto event = TimedEvent("a", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    event->Summary = "\n Überstunden für Jörg \xC2\xA0\n";
    events_.Add(std::move(event));
    EXPECT_EQ(Build()[0]["description"], "Überstunden für Jörg \xC2\xA0");
}

TEST_F(EventParserTest, SingleEventsAreIncludedWhenTheyStartOnAShownDay) {
    events_.Add(TimedEvent("last-day", EncodeDateTime(2020, 2, 9, 10, 0, 0), EncodeDateTime(2020, 2, 9, 11, 0, 0)));
    events_.Add(
        TimedEvent("late-evening", EncodeDateTime(2020, 2, 9, 23, 0, 0), EncodeDateTime(2020, 2, 10, 0, 30, 0)));
    events_.Add(TimedEvent("first-day-midnight", kFirstDay, kFirstDay + kOneHour));
    events_.Add(TimedEvent("before", kFirstDay - kOneHour, kFirstDay + kOneHour));
    events_.Add(TimedEvent("after", kLastDay + 1, kLastDay + 1 + kOneHour));
    events_.Add(AllDayEvent("all-day-last", kLastDay));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"02/09/2020 10:00:00 AM-11:00:00 AM", "02/09/2020 11:00:00 PM-12:30:00 AM",
                                        "12/30/2019 12:00:00 AM-01:00:00 AM", "02/09/2020 12:00:00 AM-12:00:00 AM"}));
}

TEST_F(EventParserTest, EventsWithoutStartEndOrThatAreCancelledGiveNothing) {
    auto noEnd = TimedEvent("no-end", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    noEnd->End.reset();
    events_.Add(std::move(noEnd));
    auto cancelled =
        TimedEvent("cancelled", EncodeDateTime(2020, 1, 15, 9, 0, 0), EncodeDateTime(2020, 1, 15, 10, 0, 0));
    cancelled->Status = "cancelled";
    events_.Add(std::move(cancelled));
    EXPECT_EQ(Build().size(), 0U);
}

TEST_F(EventParserTest, ADailySeriesGivesOneMessagePerShownDay) {
    events_.Add(TimedEvent("daily", EncodeDateTime(2019, 6, 1, 8, 15, 0), EncodeDateTime(2019, 6, 1, 9, 0, 0),
                           {"RRULE:FREQ=DAILY"}));
    const auto messages = Build();
    ASSERT_EQ(messages.size(), 42U);
    for (std::size_t day = 0; day < messages.size(); ++day) {
        EXPECT_EQ(messages[day]["eventid"], "daily@google.com");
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
    EXPECT_EQ(occurrences.size(), 6U);
}

TEST_F(EventParserTest, ChangedCancelledAndExcludedOccurrencesAreReplaced) {
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    auto series =
        TimedEvent("weekly", start, start + kOneHour,
                   {"EXDATE;TZID=Europe/Berlin:20200120T090000", "RRULE:FREQ=WEEKLY;COUNT=5"}, "Europe/Berlin");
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
    moved->OriginalStartTime = Day(EncodeDate(2020, 1, 2));
    events_.Add(std::move(series));
    events_.Add(std::move(moved));
    EXPECT_EQ(Occurrences(),
              (std::vector<std::string>{"01/01/2020 12:00:00 AM-12:00:00 AM", "01/03/2020 12:00:00 AM-12:00:00 AM",
                                        "01/05/2020 12:00:00 AM-12:00:00 AM"}));
}

TEST_F(EventParserTest, AMalformedRuleIsLoggedAndTheOtherEventsStillCount) {
    CapturedLog log;
    const TDateTime start = EncodeDateTime(2020, 1, 6, 9, 0, 0);
    events_.Add(TimedEvent("good-before", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;COUNT=2"}));
    events_.Add(TimedEvent("bad-until", start, start + kOneHour, {"RRULE:FREQ=WEEKLY;UNTIL=2020XX01"}));
    events_.Add(TimedEvent("bad-exdate", start, start + kOneHour, {"RRULE:FREQ=DAILY", "EXDATE:20200230T090000Z"}));
    events_.Add(TimedEvent("single", start, start + kOneHour));
    const auto messages = Build();
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_EQ(messages[0]["eventid"], "good-before@google.com");
    EXPECT_EQ(messages[1]["eventid"], "good-before@google.com");
    EXPECT_EQ(messages[2]["eventid"], "single@google.com");
    ASSERT_EQ(log.Warnings().size(), 2U);
    EXPECT_NE(log.Warnings()[0].find("bad-until@google.com"), std::string::npos) << log.Warnings()[0];
    EXPECT_NE(log.Warnings()[1].find("20200230T090000Z"), std::string::npos) << log.Warnings()[1];
}

} // namespace
} // namespace pellmara::test
