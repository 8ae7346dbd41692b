/*
 * Checks the JSON texts that pass between the calendar program and a provider. Settings go out
 * through BuildCalendarSettingsMessage and come back through ReadCalendarSettingsMessage, so these
 * tests compare the exact text first and the values read from it second. Event answers go through
 * ReadEventMessages, which turns an array into occurrences using regional date and time formats,
 * so text and reader must use the same formats. A bad element costs itself and a log entry, while
 * a text that is no array at all throws std::invalid_argument.
 */
#include "core/providermessages.h"
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "settings/calendarentry.h"
#include "settings/jsonread.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace pellmara {
namespace {

// The comparison is on the whole string, so a change in member order fails here even if the values
// still read back. The name and the type set on the entry do not appear in the message, and
// neither does a client that was never set.
TEST(CalendarSettingsMessage, IsWrittenInOrderAndReadBack) {
    CalendarEntry calendar;
    calendar.calendarname = "Work";
    calendar.calendarid = "work@example.com";
    calendar.updateinterval = 30;
    calendar.type = CalendarType::Google;
    calendar.tokentype = "Bearer";
    calendar.refreshcode = "1//token";
    const std::string text = BuildCalendarSettingsMessage(calendar);
    EXPECT_EQ(text, R"({"tokentype":"Bearer","refreshcode":"1//token","calendarid":"work@example.com",)"
                    R"("updateinterval":30})");
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(text);
    EXPECT_EQ(message.tokentype, "Bearer");
    EXPECT_EQ(message.refreshcode, "1//token");
    EXPECT_EQ(message.calendarid, "work@example.com");
    EXPECT_EQ(message.updateinterval, 30);
    EXPECT_EQ(message.clientid, "");
    EXPECT_EQ(message.clientsecret, "");
}

// An empty tokentype is still written, unlike the empty client members of the previous case, which
// are left out altogether. The interval of 15 is the entry's own default, since this test sets
// none.
TEST(CalendarSettingsMessage, CarriesTheCalendarsOwnClient) {
    CalendarEntry calendar;
    calendar.calendarid = "work@example.com";
    calendar.refreshcode = "1//token";
    calendar.clientid = "own.apps.googleusercontent.com";
    calendar.clientsecret = "GOCSPX-own";
    const std::string text = BuildCalendarSettingsMessage(calendar);
    EXPECT_EQ(text, R"({"tokentype":"","refreshcode":"1//token","calendarid":"work@example.com",)"
                    R"("updateinterval":15,"clientid":"own.apps.googleusercontent.com","clientsecret":"GOCSPX-own"})");
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(text);
    EXPECT_EQ(message.clientid, "own.apps.googleusercontent.com");
    EXPECT_EQ(message.clientsecret, "GOCSPX-own");
}

TEST(CalendarSettingsMessage, CarriesAnICalendarSource) {
    CalendarEntry calendar;
    calendar.type = CalendarType::ICalendar;
    calendar.calendarid = "ical-0123456789abcdef";
    calendar.source = "webcal://example.com/holidays.ics";
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(BuildCalendarSettingsMessage(calendar));
    EXPECT_EQ(message.calendarid, "ical-0123456789abcdef");
    EXPECT_EQ(message.source, "webcal://example.com/holidays.ics");
    EXPECT_EQ(message.refreshcode, "");
}

// A member of the wrong type counts as missing: the number 5 is no text, so calendarid reads as
// empty instead of "5" and nothing throws. The reader's own default interval is 17, while a fresh
// CalendarEntry is written with 15, so the 17 can only come from the reader.
TEST(CalendarSettingsMessage, MissingMembersReadAsProviderDefaults) {
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(R"({"calendarid":5})");
    EXPECT_EQ(message.calendarid, "");
    EXPECT_EQ(message.refreshcode, "");
    EXPECT_EQ(message.updateinterval, 17);
    EXPECT_EQ(message.source, "");
    EXPECT_EQ(message.defaultreminder, std::nullopt);
    EXPECT_FALSE(message.mutereminders);
    // A wrong member is tolerated but a wrong document is not: "[]" is valid JSON yet no object,
    // and the second text breaks off before its value.
    EXPECT_THROW(ReadCalendarSettingsMessage("[]"), std::invalid_argument);
    EXPECT_THROW(ReadCalendarSettingsMessage("{\"refreshcode\":"), std::invalid_argument);
}

// One choice of reminder settings with the exact JSON tail it must produce. An empty optional
// means no choice was made, which differs from 0, a reminder at the start itself.
struct ReminderChoiceRow {
    const char* name;
    std::optional<int> defaultreminder;
    bool mutereminders;
    const char* members; // what the message adds after "source"
};

class ReminderChoiceTest : public ::testing::TestWithParam<ReminderChoiceRow> {};

TEST_P(ReminderChoiceTest, TravelsToTheProviderOnlyWhenMade) {
    CalendarEntry calendar;
    calendar.type = CalendarType::ICalendar;
    calendar.calendarid = "ical-0123456789abcdef";
    calendar.source = "/home/user/team.ics";
    calendar.defaultreminder = GetParam().defaultreminder;
    calendar.mutereminders = GetParam().mutereminders;
    const std::string text = BuildCalendarSettingsMessage(calendar);
    // The expected text is put together from the fixed part up to "source", the row's tail and the
    // closing brace. For the row AnHourAhead it ends in
    // "source":"/home/user/team.ics","defaultreminder":60}.
    EXPECT_EQ(text, std::string(R"({"tokentype":"","refreshcode":"","calendarid":"ical-0123456789abcdef",)"
                                R"("updateinterval":15,"source":"/home/user/team.ics")") +
                        GetParam().members + "}");
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(text);
    EXPECT_EQ(message.defaultreminder, GetParam().defaultreminder);
    EXPECT_EQ(message.mutereminders, GetParam().mutereminders);
}

// The tails begin with a comma because they follow "source". AtTheStart guards against treating 0
// as unset, and Both fixes the order of the two members.
const ReminderChoiceRow kReminderChoiceRows[] = {
    {"NoChoice", std::nullopt, false, ""},
    {"AtTheStart", 0, false, R"(,"defaultreminder":0)"},
    {"AnHourAhead", 60, false, R"(,"defaultreminder":60)"},
    {"Muted", std::nullopt, true, R"(,"mutereminders":true)"},
    {"Both", 10, true, R"(,"defaultreminder":10,"mutereminders":true)"},
};
// The row's name becomes the test's suffix, so it has to be unique and made of letters and digits,
// as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Rows, ReminderChoiceTest, ::testing::ValuesIn(kReminderChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative number, a number in quotes and a fraction each read as no choice, without an
// exception. A whole number that is too large is treated differently: 99999999 is cut down to
// kMaxDefaultReminder and stays a choice.
TEST(CalendarSettingsMessage, AnUnusableDefaultReminderIsNone) {
    for (const char* text :
         {R"({"defaultreminder":-5})", R"({"defaultreminder":"10"})", R"({"defaultreminder":1.5})"}) {
        EXPECT_EQ(ReadCalendarSettingsMessage(text).defaultreminder, std::nullopt) << text;
    }
    EXPECT_EQ(ReadCalendarSettingsMessage(R"({"defaultreminder":99999999})").defaultreminder, kMaxDefaultReminder);
}

// Runs the same round trips under two sets of regional formats. The parameter is a name and not a
// FormatSettings value, so a failing test shows which locale it ran with.
class EventMessagesTest : public ::testing::TestWithParam<const char*> {
protected:
    FormatSettings Formats() const {
        // A name other than "Russian" falls through to the English formats, so a further locale
        // needs a branch here as well as a value in the instantiation.
        return std::string(GetParam()) == "Russian" ? FormatSettings::Russian() : FormatSettings::EnglishUnitedStates();
    }
    // Builds an element with the formats the reader will be given. It leaves out enddate, allday
    // and originalstart, so the tests that use it also cover messages without those members.
    Json Message(const std::string& id, TDateTime date, TDateTime start, TDateTime end) const {
        Json message = Json::object();
        message["eventid"] = id;
        message["eventdate"] = MessageDateText(date, Formats());
        message["starttime"] = TimeToStr(start, Formats());
        message["endtime"] = TimeToStr(end, Formats());
        message["description"] = "Title " + id;
        return message;
    }
};

// The id "a" appears on two days and must give two occurrences, as the reader neither merges by id
// nor reorders. The times 10:30:15 and 23:59:59 show that seconds survive the text form in both
// locales.
TEST_P(EventMessagesTest, ReadBackWithTheSameRegionalFormats) {
    Json array = Json::array();
    array.push_back(Message("a", EncodeDate(2015, 2, 10), EncodeTime(9, 0, 0), EncodeTime(10, 30, 15)));
    array.push_back(Message("b", EncodeDate(2015, 12, 31), EncodeTime(0, 0, 0), EncodeTime(23, 59, 59)));
    array.push_back(Message("a", EncodeDate(2015, 2, 11), EncodeTime(21, 0, 0), EncodeTime(22, 0, 0)));
    const OccurrenceList events = ReadEventMessages("work", array.dump(), Formats());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventid, "a");
    // The element carries no calendar id, so this value comes from the first argument of the call.
    EXPECT_EQ(events[0].calendarid, "work");
    EXPECT_EQ(events[0].eventdate, EncodeDate(2015, 2, 10));
    EXPECT_EQ(events[0].starttime, EncodeTime(9, 0, 0));
    EXPECT_EQ(events[0].endtime, EncodeTime(10, 30, 15));
    EXPECT_EQ(events[0].description, "Title a");
    EXPECT_EQ(events[1].eventdate, EncodeDate(2015, 12, 31));
    EXPECT_EQ(events[1].endtime, EncodeTime(23, 59, 59));
    EXPECT_EQ(events[2].eventdate, EncodeDate(2015, 2, 11));
    EXPECT_EQ(events[2].starttime, EncodeTime(21, 0, 0));
}

TEST_P(EventMessagesTest, RequestDatesRoundTrip) {
    const TDateTime date = EncodeDate(2015, 1, 26);
    EXPECT_EQ(ReadMessageDate(MessageDateText(date, Formats()), Formats()), date);
    // A TDateTime counts days, so adding 0.5 means noon of the same day. One half is exact in
    // binary, which lets the result be compared with plain equality.
    EXPECT_EQ(ReadMessageDate(DateTimeToStr(date + 0.5, Formats()), Formats()), date + 0.5) << "with a time part";
}

INSTANTIATE_TEST_SUITE_P(Locales, EventMessagesTest, ::testing::Values("English", "Russian"));

TEST(EventMessages, EmptyArrayGivesNoEvents) {
    EXPECT_TRUE(ReadEventMessages("work", "[]").empty());
}

// The first element has an impossible date and the last is a bare number without members. Neither
// stops the reading, and the good element between them survives.
TEST(EventMessages, AnUnreadableElementIsLeftOutAndLogged) {
    const FormatSettings formats = FormatSettings::EnglishUnitedStates();
    const test::ScopedLogCapture capture;
    const std::string text = R"([{"eventid":"bad","eventdate":"31/31/2015","starttime":"9:00:00 AM","endtime":"x"},)"
                             R"({"eventid":"good","eventdate":"2/10/2015","starttime":"9:00:00 AM",)"
                             R"("endtime":"10:00:00 AM"},)"
                             R"(42])";
    const OccurrenceList events = ReadEventMessages("work", text, formats);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventid, "good");
    EXPECT_EQ(events[0].description, "");
    // An older message names a timed event of one day.
    EXPECT_EQ(events[0].originalstart, "");
    // Without an enddate the occurrence ends on its start day, here 10 February.
    EXPECT_EQ(events[0].enddate, EncodeDate(2015, 2, 10));
    EXPECT_FALSE(events[0].allday);
    // The first element has both a bad date and a bad end time but is logged once, so two errors
    // stand for two elements left out.
    EXPECT_EQ(capture.Log().TextsAt("error").size(), 2u);
}

// An answer repeats its few days and times over many messages: a repeated text reads the same in every message, in
// either role, and an unreadable one costs every message that carries it.
TEST(EventMessages, RepeatedTextsReadAlikeAndAnUnreadableOneEveryTime) {
    const FormatSettings formats = FormatSettings::EnglishUnitedStates();
    const test::ScopedLogCapture capture;
    // The texts are shared on purpose. "2/10/2015" is a start day in the first element and an end
    // day in the third, and "2/30/2015" is first a start day and later an end day. Elements one
    // and three also swap their two times. A reader that remembers parsed texts has to give the
    // right value in both roles and remember failures as failures.
    const std::string text = R"([{"eventid":"a","eventdate":"2/10/2015","starttime":"9:00:00 AM",)"
                             R"("endtime":"10:00:00 AM"},)"
                             R"({"eventid":"bad1","eventdate":"2/30/2015","starttime":"9:00:00 AM",)"
                             R"("endtime":"10:00:00 AM"},)"
                             R"({"eventid":"b","eventdate":"2/9/2015","starttime":"10:00:00 AM",)"
                             R"("endtime":"9:00:00 AM","enddate":"2/10/2015"},)"
                             R"({"eventid":"bad2","eventdate":"2/10/2015","starttime":"9:00:00 AM",)"
                             R"("endtime":"10:00:00 AM","enddate":"2/30/2015"}])";
    const OccurrenceList events = ReadEventMessages("work", text, formats);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventid, "a");
    EXPECT_EQ(events[1].eventid, "b");
    EXPECT_EQ(events[1].eventdate, EncodeDate(2015, 2, 9));
    EXPECT_EQ(events[1].enddate, events[0].eventdate);
    EXPECT_EQ(events[1].enddate, EncodeDate(2015, 2, 10));
    EXPECT_EQ(events[1].starttime, events[0].endtime);
    EXPECT_EQ(events[1].endtime, events[0].starttime);
    EXPECT_EQ(events[0].starttime, EncodeTime(9, 0, 0));
    // The same unreadable text occurs twice, and its second use must be logged and must drop its
    // element just like the first.
    EXPECT_EQ(capture.Log().TextsAt("error").size(), 2u);
}

// The array is read member by member; it must give what reading it as a whole document gives.
TEST(EventMessages, MembersReadAsTheDocumentHoldsThem) {
    const FormatSettings formats = FormatSettings::EnglishUnitedStates();
    const test::ScopedLogCapture capture;
    // Valid dates and times shared by three elements, so what differs between those elements is
    // the member being tested.
    const std::string when = R"("eventdate":"2/10/2015","starttime":"9:00:00 AM","endtime":"10:00:00 AM")";
    // The four elements are an object with repeated and nested members, an array that wraps a
    // usable event, a plain text, and an object whose members change type when repeated. In the
    // last one originalstart goes from "o2" to null and reads as empty, while description goes
    // from an array to "Title" and reads as that text.
    const std::string text =
        R"([{"eventid":"first","eventid":"last","description":{"eventid":"inner","deeper":[1,{"description":"no"}]},)" +
        when + R"(,"allday":true,"allday":1,"originalstart":"o1"},)" + //
        R"([{"eventid":"in an array",)" + when + R"(}],)" +            //
        R"("a text",)" +                                               //
        R"({"originalstart":"o2",)" + when + R"(,"eventid":"kept","originalstart":null,"allday":false,)" +
        R"("allday":true,"description":["x"],"description":"Title"}])";
    const OccurrenceList events = ReadEventMessages("work", text, formats);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventid, "last") << "the last of a repeated member counts";
    EXPECT_EQ(events[0].description, "") << "an object is no text, and its members are not the element's";
    EXPECT_FALSE(events[0].allday) << "the last, a number, is no flag";
    EXPECT_EQ(events[0].originalstart, "o1");
    EXPECT_EQ(events[0].eventdate, EncodeDate(2015, 2, 10));
    EXPECT_EQ(events[1].eventid, "kept");
    EXPECT_EQ(events[1].originalstart, "");
    EXPECT_TRUE(events[1].allday);
    EXPECT_EQ(events[1].description, "Title");
    EXPECT_EQ(events[1].endtime, EncodeTime(10, 0, 0));
    // The array and the text have no members, so no dates: each is left out and logged.
    EXPECT_EQ(capture.Log().TextsAt("error").size(), 2u);
}

TEST(EventMessages, OccurrenceMembersAreRead) {
    const FormatSettings formats = FormatSettings::EnglishUnitedStates();
    const std::string text =
        R"([{"eventid":"trip","eventdate":"2/10/2015","starttime":"12:00:00 AM","endtime":"12:00:00 AM",)"
        R"("enddate":"2/13/2015","description":"Trip","allday":true,"calendarid":"other",)"
        R"("meetinglink":"https://meet.jit.si/Trip","originalstart":"20150210"},)"
        R"({"eventid":"odd","eventdate":"2/10/2015","starttime":"9:00:00 AM","endtime":"10:00:00 AM",)"
        R"("enddate":"2/1/2015","allday":"yes"}])";
    const OccurrenceList events = ReadEventMessages("work", text, formats);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].originalstart, "20150210");
    EXPECT_EQ(events[0].enddate, EncodeDate(2015, 2, 13));
    EXPECT_TRUE(events[0].allday);
    // The element claims to belong to "other", but the caller's id wins.
    EXPECT_EQ(events[0].calendarid, "work") << "the calendar is the one that answered";
    EXPECT_EQ(events[0].meetinglink, "https://meet.jit.si/Trip");
    EXPECT_EQ(events[1].meetinglink, "");
    // The end day 1 February lies before the start day 10 February. The event is kept and its end
    // day is raised to the start day, while the text "yes" is not accepted as a flag.
    EXPECT_EQ(events[1].enddate, EncodeDate(2015, 2, 10)) << "an end day before the start day";
    EXPECT_FALSE(events[1].allday);
}

// These are an empty text, a cut-off array, an object and null. The error has to name the
// calendar, so that a message about a failed answer tells which calendar it came from.
TEST(EventMessages, TextThatIsNoArrayIsAnError) {
    for (const char* text : {"", "[{\"eventid\":", "{\"eventid\":\"a\"}", "null"}) {
        try {
            ReadEventMessages("work@example.com", text);
            // Records a failure without leaving the loop, so the remaining texts are still tried.
            // An exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("work@example.com"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace pellmara
