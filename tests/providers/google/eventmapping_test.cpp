/*
 * Turns JSON in the shape of Google Calendar events into CalendarEvent objects, and those into
 * EventDetails and recurrence dates, and checks the results. The fixture tests share one data file
 * and pick its events by index; the later tests carry their JSON with them. Three kinds of bad
 * input are kept apart: a member of the wrong type counts as absent, a date text that cannot be
 * read costs that one event, and text that is not valid JSON fails the whole list. Further tests
 * check that parts shared by the events of one JsonEventReader never change what an event says.
 */
#include "fakes/google/fakegoogle.h"
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "model/eventdetails.h"
#include "model/eventparts.h"
#include "model/jsonevent.h"
#include "model/recurrenceexpander.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pellmara {
namespace {

using nlohmann::json;

// The fixture's events; the tests run in Europe/Berlin (CET, +01:00 in winter, +02:00 in summer).
class EventMappingTest : public ::testing::Test {
protected:
    // The index is the position in the data file's items, so inserting an event there shifts every
    // number the tests use.
    const CalendarEvent& Event(int index) const { return events_.Items(index); }

    // gtest builds a new fixture for each test, so the file is read afresh each time and no test
    // sees another's list.
    const JsonEventList events_{test::GoogleDataFile("events_primary.json")};
};

TEST_F(EventMappingTest, EventsComeInTheOrderOfTheItems) {
    // An assertion rather than an expectation: with fewer events the index lookups below would
    // have nothing to refer to.
    ASSERT_EQ(events_.Count(), 5);
    EXPECT_EQ(Event(0).Summary, "Dentist");
    EXPECT_EQ(Event(1).Summary, "Team stand-up");
    EXPECT_EQ(Event(2).Summary, "Team stand-up (moved)");
    // This one is recognised by its id, because a cancelled instance has no title to compare.
    EXPECT_EQ(Event(3).Id, "4m8u1t9vj2oefq6k2a3ghs5n0d_20240315T090000Z");
    EXPECT_EQ(Event(4).Summary, "Summer holidays");
}

TEST_F(EventMappingTest, TimedEventWithReminderOverrides) {
    const CalendarEvent& event = Event(0);

    EXPECT_EQ(event.Kind, "calendar#event");
    EXPECT_EQ(event.Etag, "\"3421565467412000\"");
    EXPECT_EQ(event.Id, "7kq2c5s2b3hcm0aqk9mm0j3p1v");
    EXPECT_EQ(event.Status, "confirmed");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The rest of the link is left open here.
    EXPECT_EQ(event.HtmlLink.rfind("https://www.google.com/calendar/event?eid=", 0), 0u);
    EXPECT_DOUBLE_EQ(event.Created, EncodeDateTime(2024, 3, 1, 9, 15, 30));
    EXPECT_DOUBLE_EQ(event.Updated, EncodeDateTime(2024, 3, 2, 18, 45, 33, 706));
    EXPECT_EQ(event.Description, "Bring the insurance card");
    EXPECT_EQ(event.Location, "Friedrichstraße 12, 10117 Berlin");
    // ASSERT_NE leaves the test when the pointer is null. An EXPECT_NE would record the failure
    // and then go on to dereference it in the next line.
    ASSERT_NE(event.Creator, nullptr);
    EXPECT_EQ(event.Creator->Email, "user@example.com");
    EXPECT_TRUE(event.Creator->IsSelf);
    ASSERT_NE(event.Start, nullptr);
    EXPECT_DOUBLE_EQ(event.Start->DateTime, EncodeDateTime(2024, 3, 20, 9, 30, 0));
    EXPECT_DOUBLE_EQ(event.Start->Date, event.Start->DateTime) << "a timed event's Date carries its moment";
    EXPECT_FALSE(event.Start->AllDay);
    EXPECT_EQ(event.Start->TimeZone, "Europe/Berlin");
    EXPECT_DOUBLE_EQ(event.End->DateTime, EncodeDateTime(2024, 3, 20, 10, 15, 0));
    EXPECT_TRUE(event.Recurrence.Empty());
    EXPECT_EQ(event.OriginalStartTime, nullptr);
    EXPECT_EQ(event.Transparency, "opaque");
    EXPECT_EQ(event.Visibility, "default");
    EXPECT_EQ(event.ICalUID, "7kq2c5s2b3hcm0aqk9mm0j3p1v@google.com");
    EXPECT_EQ(event.Sequence, "2");
    EXPECT_EQ(event.Attendees.Count(), 0);
    // Own reminders go with UseDefault false, and they keep the order of the file. The minutes
    // count back from the start: 60 is an hour before and 1440, which is 24 times 60, a day
    // before.
    ASSERT_NE(event.Reminders, nullptr);
    EXPECT_FALSE(event.Reminders->UseDefault);
    ASSERT_EQ(event.Reminders->Count(), 2);
    EXPECT_EQ(event.Reminders->Items(0).Method, "popup");
    EXPECT_EQ(event.Reminders->Items(0).Minutes, 60);
    EXPECT_EQ(event.Reminders->Items(1).Minutes, 1440);
    EXPECT_EQ(event.Source, nullptr);
    EXPECT_TRUE(event.GuestsCanInviteOthers);
    EXPECT_TRUE(event.GuestsCanSeeOtherGuests);
}

TEST_F(EventMappingTest, RepeatingEventKeepsEveryRecurrenceLineAndItsAttendees) {
    const CalendarEvent& event = Event(1);

    // Each line is kept whole, with its property name and parameters, and in the order of the
    // file. The excluded date, 1 April 2024, is a Monday and so one of the days the rule would
    // otherwise produce.
    EXPECT_EQ(event.Recurrence.Lines, (std::vector<std::string>{"RRULE:FREQ=WEEKLY;WKST=MO;BYDAY=MO,TU,WE,TH,FR",
                                                                "EXDATE;TZID=Europe/Berlin:20240401T100000"}));
    EXPECT_TRUE(event.Creator->IsSelf) << "a creator without \"self\" is the calendar's owner";
    EXPECT_EQ(event.Organizer->DisplayName, "Team Lead");
    EXPECT_FALSE(event.GuestsCanInviteOthers);
    EXPECT_EQ(event.HangoutLink, "https://meet.google.com/abc-defg-hij");
    // The reminders object exists but lists nothing: the calendar's own reminders apply and are
    // not copied into the event.
    ASSERT_NE(event.Reminders, nullptr);
    EXPECT_TRUE(event.Reminders->UseDefault);
    EXPECT_EQ(event.Reminders->Count(), 0);
    ASSERT_EQ(event.Attendees.Count(), 4);
    const Attendee& lead = event.Attendees.Items(0);
    EXPECT_TRUE(lead.IsOrganizer);
    EXPECT_FALSE(lead.IsSelf) << "an attendee without \"self\" is not the owner";
    EXPECT_TRUE(event.Attendees.Items(1).IsSelf);
    EXPECT_TRUE(event.Attendees.Items(2).IsResource);
    const Attendee& guest = event.Attendees.Items(3);
    EXPECT_EQ(guest.Email, "guest@example.org");
    EXPECT_TRUE(guest.IsOptional);
    EXPECT_EQ(guest.Comment, "Mondays only");
}

TEST_F(EventMappingTest, ChangedAndCancelledInstances) {
    const CalendarEvent& moved = Event(2);
    // The id of the series ties the instance to Event(1). Its original start says which occurrence
    // it replaces, here the one of 13 March at 10:00, wherever it was moved to.
    EXPECT_EQ(moved.RecurringEventId, "4m8u1t9vj2oefq6k2a3ghs5n0d");
    ASSERT_NE(moved.OriginalStartTime, nullptr);
    EXPECT_DOUBLE_EQ(moved.OriginalStartTime->DateTime, EncodeDateTime(2024, 3, 13, 10, 0, 0));
    // An instance shares its ICalUID with the series, so that value alone does not tell the two
    // apart; the Id does.
    EXPECT_EQ(moved.ICalUID, Event(1).ICalUID);

    // A cancelled instance carries only its id, the series and the original start.
    const CalendarEvent& cancelled = Event(3);
    EXPECT_EQ(cancelled.Status, "cancelled");
    EXPECT_EQ(cancelled.Start, nullptr);
    EXPECT_EQ(cancelled.End, nullptr);
    EXPECT_EQ(cancelled.Creator, nullptr);
    EXPECT_EQ(cancelled.Reminders, nullptr);
    // A missing time reads as 0 and not as an error, so code that uses Created has to treat 0 as
    // "not given".
    EXPECT_DOUBLE_EQ(cancelled.Created, 0);
    EXPECT_EQ(cancelled.Sequence, "");
    EXPECT_EQ(cancelled.ICalUID, "");
    EXPECT_TRUE(cancelled.Recurrence.Empty());
    EXPECT_EQ(cancelled.Attendees.Count(), 0);
    // The id ends in 20240315T090000Z, which is 09:00 UTC. Berlin is still on winter time on 15
    // March, one hour ahead, so the original start reads 10:00.
    EXPECT_DOUBLE_EQ(cancelled.OriginalStartTime->DateTime, EncodeDateTime(2024, 3, 15, 10, 0, 0));
}

TEST_F(EventMappingTest, AllDayEventAndTheRemainingFlags) {
    const CalendarEvent& event = Event(4);

    EXPECT_EQ(event.Status, "tentative");
    EXPECT_TRUE(event.Start->AllDay);
    // For an all-day event both fields hold midnight of the plain date, with no shift between
    // zones; AllDay is what tells it from a timed event that starts at midnight.
    EXPECT_DOUBLE_EQ(event.Start->Date, EncodeDate(2024, 7, 22));
    EXPECT_DOUBLE_EQ(event.Start->DateTime, EncodeDate(2024, 7, 22));
    EXPECT_DOUBLE_EQ(event.End->Date, EncodeDate(2024, 8, 3));
    EXPECT_DOUBLE_EQ(event.End->DateTime, EncodeDate(2024, 8, 3));
    EXPECT_EQ(event.Transparency, "transparent");
    EXPECT_EQ(event.Visibility, "private");
    EXPECT_EQ(event.Sequence, "0") << "a string sequence stays as it is";
    // No default and no overrides means an event without any reminders. Event(1) has an empty list
    // too, but with UseDefault true, so the flag must be looked at before the list.
    ASSERT_NE(event.Reminders, nullptr);
    EXPECT_FALSE(event.Reminders->UseDefault);
    EXPECT_EQ(event.Reminders->Count(), 0);
    ASSERT_NE(event.Source, nullptr);
    EXPECT_EQ(event.Source->Title, "Booking confirmation");
    EXPECT_EQ(event.Source->Url, "https://mail.google.com/mail?extsrc=cal&plid=ACUX6DP");
    EXPECT_TRUE(event.AnyoneCanAddSelf);
    EXPECT_TRUE(event.GuestsCanModify);
    EXPECT_FALSE(event.GuestsCanSeeOtherGuests);
    EXPECT_TRUE(event.PrivateCopy);
    EXPECT_TRUE(event.Locked);
    EXPECT_TRUE(event.AttendeesOmitted);
}

// A series in UTC whose first start falls in Berlin's second 02:30 of 25 October 2026 (01:30Z) recurs at 01:30Z,
// 02:30 winter time, and not an hour earlier.
TEST(GoogleSeriesTest, AStartInTheRepeatedHourKeepsItsInstant) {
    // Berlin's clocks go back from 03:00 to 02:00 at 01:00Z that day, so 02:30 happens at 00:30Z
    // and again at 01:30Z. If the start were reduced to local time and read back as the first of
    // the two, the series would recur at 00:30Z, which is 01:30 on the 26th and 27th.
    const JsonEvent series(std::string(R"({"id":"s","recurrence":["RRULE:FREQ=DAILY"],
        "start":{"dateTime":"2026-10-25T01:30:00Z","timeZone":"UTC"},
        "end":{"dateTime":"2026-10-25T02:30:00Z","timeZone":"UTC"}})"));
    DateArray dates;
    // The window ends at midnight on the 28th, before that day's 02:30, so the endless daily rule
    // gives three dates.
    RecurrenceExpander().GetDates(dates, EncodeDate(2026, 10, 25), EncodeDate(2026, 10, 28), series);
    EXPECT_EQ(dates, (DateArray{EncodeDateTime(2026, 10, 25, 2, 30, 0), EncodeDateTime(2026, 10, 26, 2, 30, 0),
                                EncodeDateTime(2026, 10, 27, 2, 30, 0)}));
}

// What the windows show of an event: its texts, its times with the zone it was given in, and its own reminders' lead
// times, or none for one that keeps the calendar's.
TEST_F(EventMappingTest, DetailsCarryWhatTheWindowsShow) {
    const EventDetails dentist = DetailsOf(Event(0));
    EXPECT_EQ(dentist.Title, "Dentist");
    EXPECT_EQ(dentist.Location, "Friedrichstraße 12, 10117 Berlin");
    EXPECT_EQ(dentist.Description, "Bring the insurance card");
    EXPECT_EQ(dentist.Link, "https://www.google.com/calendar/event?eid=N2txMmM1czJiM2hjbTBhcWs5"
                            "bW0wajNwMXYgdXNlckBleGFtcGxlLmNvbQ");
    // A cancelled event has neither time, as checked further down, so both are tested before they
    // are dereferenced.
    ASSERT_TRUE(dentist.Start && dentist.End);
    EXPECT_DOUBLE_EQ(dentist.Start->DateTime, Event(0).Start->DateTime);
    EXPECT_EQ(dentist.Start->TimeZone, "Europe/Berlin");
    EXPECT_DOUBLE_EQ(dentist.End->DateTime, Event(0).End->DateTime);
    EXPECT_TRUE(dentist.Busy);
    EXPECT_EQ(dentist.Reminders, (std::vector<int>{60, 1440}));
    EXPECT_TRUE(dentist.CalendarReminders.empty()) << "the provider adds them";

    // No value means "as the calendar has it", which must stay distinct from a list of the event's
    // own, even an empty one.
    EXPECT_EQ(DetailsOf(Event(1)).Reminders, std::nullopt) << "it keeps the calendar's";
    const EventDetails cancelled = DetailsOf(Event(3));
    EXPECT_FALSE(cancelled.Start);
    EXPECT_EQ(cancelled.Reminders, std::nullopt);
    // The lookup goes by ICalUID, not by Id. With value_or a failed lookup shows up as an empty
    // title in the comparison instead of an exception.
    EXPECT_EQ(events_.GetEventDetails(Event(0).ICalUID).value_or(EventDetails()).Title, "Dentist");
}

TEST(HolidayMappingTest, AllDayDatesStayOnTheirDay) {
    const JsonEventList holidays(test::GoogleDataFile("events_holidays.json"));
    ASSERT_EQ(holidays.Count(), 2);
    EXPECT_DOUBLE_EQ(holidays.Items(0).Start->Date, EncodeDate(2024, 10, 3));
    // The end date is the first day after the event: a holiday on 3 October alone ends on 4
    // October.
    EXPECT_DOUBLE_EQ(holidays.Items(0).End->DateTime, EncodeDate(2024, 10, 4));
    EXPECT_EQ(holidays.Items(0).Sequence, "0") << "a number sequence becomes its digits";
}

struct MistypedRow {
    const char* name;
    const char* event;
    // Tells whether the event reads as if the mistyped member were not there. It is a plain
    // function pointer, so the lambdas in the rows must not capture anything.
    bool (*holds)(const CalendarEvent&);
};

class MistypedEventTest : public ::testing::TestWithParam<MistypedRow> {};

TEST_P(MistypedEventTest, CountsAsAbsent) {
    // The text is parsed first and must be valid JSON; what these rows get wrong is the type of a
    // value, not the syntax.
    const JsonEvent event(json::parse(GetParam().event));
    EXPECT_TRUE(GetParam().holds(event)) << GetParam().event;
}

// Absent does not always mean empty or false. Status falls back to "confirmed", while
// GuestsCanInviteOthers, UseDefault and a creator's IsSelf fall back to true, and Locked to false.
// Only the mistyped piece is dropped: a start with a numeric dateTime still gives a Start, with
// zero times, and a recurrence list loses its number but keeps its rule. The lambda at the end
// names each case, so row names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, MistypedEventTest,
    ::testing::Values(
        MistypedRow{"StatusNumber", R"({"status": 5})", [](const CalendarEvent& e) { return e.Status == "confirmed"; }},
        MistypedRow{"FlagAsString", R"({"guestsCanInviteOthers": "false", "locked": "true"})",
                    [](const CalendarEvent& e) { return e.GuestsCanInviteOthers && !e.Locked; }},
        MistypedRow{"StartAsString", R"({"start": "2020-01-01"})", [](const CalendarEvent& e) { return !e.Start; }},
        MistypedRow{"DateTimeAsNumber", R"({"start": {"dateTime": 20200101}})",
                    [](const CalendarEvent& e) { return e.Start && e.Start->DateTime == 0 && e.Start->Date == 0; }},
        MistypedRow{"RecurrenceAsString", R"({"recurrence": "RRULE:FREQ=DAILY"})",
                    [](const CalendarEvent& e) { return e.Recurrence.Empty(); }},
        MistypedRow{
            "RecurrenceLineNotText", R"({"recurrence": [1, "RRULE:FREQ=DAILY"]})",
            [](const CalendarEvent& e) { return e.Recurrence.Lines == std::vector<std::string>{"RRULE:FREQ=DAILY"}; }},
        MistypedRow{"AttendeesAsObject", R"({"attendees": {"email": "x"}})",
                    [](const CalendarEvent& e) { return e.Attendees.Count() == 0; }},
        MistypedRow{"RemindersAsArray", R"({"reminders": []})", [](const CalendarEvent& e) { return !e.Reminders; }},
        MistypedRow{"UseDefaultAsString", R"({"reminders": {"useDefault": "false"}})",
                    [](const CalendarEvent& e) { return e.Reminders && e.Reminders->UseDefault; }},
        MistypedRow{"SequenceAsBoolean", R"({"sequence": true})",
                    [](const CalendarEvent& e) { return e.Sequence.empty(); }},
        MistypedRow{"CreatorSelfAsNull", R"({"creator": {"self": null}})",
                    [](const CalendarEvent& e) { return e.Creator && e.Creator->IsSelf; }},
        MistypedRow{"NotAnObject", R"([1, 2])",
                    [](const CalendarEvent& e) { return e.Id.empty() && e.Status == "confirmed"; }}),
    [](const auto& info) { return std::string(info.param.name); });

std::string PersonText(const std::shared_ptr<const EventPerson>& person) {
    return person ? person->Id + "|" + person->Email + "|" + person->DisplayName + "|" + (person->IsSelf ? "self" : "")
                  : "none";
}

// One reader hands the events it reads the same creator, organizer and reminders object where their contents are
// alike; an event whose parts differ from an earlier one's in any field must keep its own.
struct SharedPartsRow {
    const char* name;
    const char* first;  // members of the event read first
    const char* second; // of the event read after it
};

class SharedPartsTest : public ::testing::TestWithParam<SharedPartsRow> {};

TEST_P(SharedPartsTest, EachEventKeepsPartsAsReadAlone) {
    // One reader serves all three reads, because the sharing takes place between events of the
    // same reader.
    JsonEventReader reader;
    // The first event is read again after the second, so a part kept from the first round is also
    // looked up once a different one has been added.
    for (const char* members : {GetParam().first, GetParam().second, GetParam().first}) {
        const std::string text = std::string(R"({"id": "one", )") + members + "}";
        const std::unique_ptr<JsonEvent> shared = reader.Read(text);
        // The same text read without the shared reader is the yardstick. Contents are compared,
        // not addresses, so the test does not demand that parts are shared, only that sharing
        // never shows.
        const JsonEvent alone(text);
        EXPECT_EQ(PersonText(shared->Creator), PersonText(alone.Creator)) << members;
        EXPECT_EQ(PersonText(shared->Organizer), PersonText(alone.Organizer)) << members;
        EXPECT_EQ(DetailsOf(*shared).Reminders, DetailsOf(alone).Reminders) << members;
    }
}

// The two events of a row are close to each other, so a comparison that skips a field would mix
// them up. In CreatorSelf the difference is a missing "self", which counts as true, against an
// explicit false. In OneReminderMore the first list is the beginning of the second, so comparing
// only up to the shorter length would take them for equal.
INSTANTIATE_TEST_SUITE_P(
    Rows, SharedPartsTest,
    ::testing::Values(
        SharedPartsRow{"CreatorEmail", R"("creator": {"email": "a@example.com"})",
                       R"("creator": {"email": "b@example.com"})"},
        SharedPartsRow{"CreatorId", R"("creator": {"id": "1", "email": "a@example.com"})",
                       R"("creator": {"id": "2", "email": "a@example.com"})"},
        SharedPartsRow{"CreatorName", R"("creator": {"email": "a@example.com", "displayName": "Ann"})",
                       R"("creator": {"email": "a@example.com", "displayName": "Anna"})"},
        SharedPartsRow{"CreatorSelf", R"("creator": {"email": "a@example.com"})",
                       R"("creator": {"email": "a@example.com", "self": false})"},
        SharedPartsRow{"OrganizerOtherThanCreator",
                       R"("creator": {"email": "a@example.com"}, "organizer": {"email": "a@example.com"})",
                       R"("creator": {"email": "a@example.com"}, "organizer": {"email": "b@example.com"})"},
        SharedPartsRow{"NoCreator", R"("creator": {"email": "a@example.com"})", R"("summary": "x")"},
        SharedPartsRow{"UseDefault", R"("reminders": {"useDefault": true})", R"("reminders": {"useDefault": false})"},
        SharedPartsRow{"ReminderMinutes",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10}]})",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 30}]})"},
        SharedPartsRow{"ReminderMethod",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10}]})",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "email", "minutes": 10}]})"},
        SharedPartsRow{"OneReminderMore",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10}]})",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10},
                                                                          {"method": "popup", "minutes": 30}]})"},
        SharedPartsRow{"RemindersInOtherOrder",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 30},
                                                                          {"method": "popup", "minutes": 10}]})",
                       R"("reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10},
                                                                          {"method": "popup", "minutes": 30}]})"},
        SharedPartsRow{"NoReminders", R"("reminders": {"useDefault": true})", R"("summary": "x")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedPartsBoundTest, CreatorsBeyondTheKeptOnesStayTheirOwn) {
    JsonEventReader reader;
    const auto read = [&reader](std::size_t n) {
        return reader.Read(R"({"creator": {"email": "person)" + std::to_string(n) + R"(@example.com"}})");
    };
    // Three distinct creators more than the limit, so the first round already goes past it and the
    // second meets both kept and unkept ones.
    const std::size_t count = kMaxSharedParts + 3;
    for (int round = 0; round < 2; ++round) { // the second round meets every one of them again
        for (std::size_t n = 0; n < count; ++n) {
            EXPECT_EQ(read(n)->Creator->Email, "person" + std::to_string(n) + "@example.com") << round;
        }
    }
}

TEST(EventListMappingFailureTest, DocumentsWithoutEventsAndBrokenOnes) {
    // An empty list of items and a missing one both mean a calendar without events, not an error.
    EXPECT_EQ(JsonEventList(R"({"kind": "calendar#events", "items": []})").Count(), 0);
    EXPECT_EQ(JsonEventList(R"({"kind": "calendar#events"})").Count(), 0);
    EXPECT_THROW(JsonEventList("<html>"), json::parse_error);
    // A stray colon inside a member the reader only skips over, followed by members it looks for again from the
    // event's start: the page is refused as a whole instead of being searched past its broken part.
    EXPECT_THROW(JsonEventList(R"({"items": [{"id": "a", "status": "confirmed", "attendees": [{"email": "x"},
        :{"email": "y"}], "summary": "s", "start": {"date": "2024-01-01"}, "end": {"date": "2024-01-02"}}]})"),
                 json::parse_error);
}

struct UnreadableEventRow {
    const char* name;
    const char* badEvent;
    const char* badText;
};

class UnreadableEventTest : public ::testing::TestWithParam<UnreadableEventRow> {};

TEST_P(UnreadableEventTest, IsLeftOutWithAWarningAndTheOthersStay) {
    // The capture must be in place before the list is built, since the warning is logged while the
    // events are read.
    const test::ScopedLogCapture log;
    // The unreadable event stands between two good ones, which shows that reading goes on after it
    // and does not merely keep what came before.
    const JsonEventList events(std::string(R"({"items": [{"id": "first"}, )") + GetParam().badEvent +
                               R"(, {"id": "last"}]})");

    ASSERT_EQ(events.Count(), 2);
    EXPECT_EQ(events.Items(0).Id, "first");
    EXPECT_EQ(events.Items(1).Id, "last");
    const std::vector<std::string> warnings = log.Log().TextsAt("warning");
    // Exactly one warning for one bad event; the assertion also guards the access to warnings[0]
    // below.
    ASSERT_EQ(warnings.size(), 1u);
    // The warning has to name both the event's id and the text that could not be read, so that the
    // entry can be found in the calendar.
    EXPECT_NE(warnings[0].find("\"bad-one\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(GetParam().badText), std::string::npos) << warnings[0];
}

// The rows put the bad text in different members: start, updated and originalStartTime. Some match
// the pattern of a date and fail only on its values, such as 30 February, which does not exist
// even in the leap year 2024, or month 13.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableEventTest,
    ::testing::Values(
        UnreadableEventRow{"NoSuchDay", R"({"id": "bad-one", "start": {"dateTime": "2024-02-30T10:00:00Z"}})",
                           "2024-02-30T10:00:00Z"},
        UnreadableEventRow{"AllNines", R"({"id": "bad-one", "start": {"dateTime": "9999-99-99T99:99:99Z"}})",
                           "9999-99-99T99:99:99Z"},
        UnreadableEventRow{"BadUpdated", R"({"id": "bad-one", "updated": "yesterday"})", "yesterday"},
        UnreadableEventRow{"BadOriginalStart", R"({"id": "bad-one", "originalStartTime": {"date": "2024-13-01"}})",
                           "2024-13-01"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
