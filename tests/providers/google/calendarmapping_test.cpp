/*
 * Checks how Google Calendar's JSON answers become calendar, reminder and notification objects.
 * Stored answers and short inline texts go through GoogleCalendarList, GoogleCalendar or
 * JsonReminderList, and the tests read the resulting members. Together they fix a tolerant rule: a
 * member that is missing or of the wrong type takes its default, an absent list is a null pointer,
 * and only text that is not JSON throws.
 */
#include "fakes/google/fakegoogle.h"
#include "model/jsonevent.h"
#include "providers/google/googlecalendar.h"

#include <gtest/gtest.h>

namespace pellmara {
namespace {

using nlohmann::json;

// Turns the reminder objects into plain pairs in their own order, so that one comparison checks
// method, minutes, order and count.
std::vector<std::pair<std::string, int>> RemindersOf(const ReminderList& reminders) {
    std::vector<std::pair<std::string, int>> items;
    for (const auto& reminder : reminders) {
        items.emplace_back(reminder->Method, reminder->Minutes);
    }
    return items;
}

class CalendarListMappingTest : public ::testing::Test {
protected:
    // Parsed anew for each test, as GoogleTest builds a fixture object per test. The tests pick
    // entries by index and so rely on the order of the stored file.
    const GoogleCalendarList list_{test::GoogleDataFile("calendar_list.json")};
};

TEST_F(CalendarListMappingTest, CalendarsComeInTheOrderOfTheItems) {
    ASSERT_EQ(list_.Count(), 3);
    EXPECT_EQ(list_.Items(0).Id, "user@example.com");
    EXPECT_EQ(list_.Items(1).Id, "en.german#holiday@group.v.calendar.google.com");
    EXPECT_EQ(list_.Items(2).Id, "c_1f2e3d4c5b6a@group.calendar.google.com");
}

TEST_F(CalendarListMappingTest, EveryMemberOfAFullEntryIsMapped) {
    const CalendarInfo& calendar = list_.Items(0);

    EXPECT_EQ(calendar.Kind, "calendar#calendarListEntry");
    // The quotation marks belong to the etag's value and must be kept.
    EXPECT_EQ(calendar.Etag, "\"1698765432100000\"");
    EXPECT_EQ(calendar.Summary, "user@example.com");
    EXPECT_EQ(calendar.Description, "Work and family");
    EXPECT_EQ(calendar.Location, "Berlin");
    EXPECT_EQ(calendar.TimeZone, "Europe/Berlin");
    EXPECT_EQ(calendar.SummaryOverride, "");
    EXPECT_EQ(calendar.ColorId, "14");
    EXPECT_EQ(calendar.BackgroundColor, "#9fe1e7");
    EXPECT_EQ(calendar.ForegroundColor, "#000000");
    EXPECT_FALSE(calendar.Hidden);
    EXPECT_TRUE(calendar.Selected);
    EXPECT_EQ(calendar.AccessRole, "owner");
    EXPECT_TRUE(calendar.Primary);
    EXPECT_FALSE(calendar.Deleted);
    ASSERT_NE(calendar.DefaultReminders, nullptr);
    EXPECT_EQ(RemindersOf(*calendar.DefaultReminders),
              (std::vector<std::pair<std::string, int>>{{"popup", 10}, {"email", 1440}}));
    EXPECT_FALSE(calendar.DefaultReminders->UseDefault);
    ASSERT_NE(calendar.NotificationSettings, nullptr);
    const NotificationSettingList& notifications = calendar.NotificationSettings->Notifications;
    ASSERT_EQ(notifications.Count(), 4);
    EXPECT_EQ(notifications.Items(0).NotificationType, "eventCreation");
    EXPECT_EQ(notifications.Items(3).NotificationType, "eventResponse");
    EXPECT_EQ(notifications.Items(3).Method, "email");
    // An entry of the calendar list brings no events, so the pointer stays null.
    EXPECT_EQ(calendar.Events, nullptr);
}

TEST_F(CalendarListMappingTest, MissingMembersGetTheirDefaults) {
    const CalendarInfo& holidays = list_.Items(1);
    // The same default colours as a calendar built from no object at all.
    EXPECT_EQ(holidays.BackgroundColor, "#0088aa");
    EXPECT_EQ(holidays.ForegroundColor, "#ffffff");
    EXPECT_TRUE(holidays.Hidden);
    EXPECT_EQ(holidays.SummaryOverride, "Feiertage");
    ASSERT_NE(holidays.DefaultReminders, nullptr) << "an empty array is a present, empty list";
    EXPECT_EQ(holidays.DefaultReminders->Count(), 0);
    EXPECT_EQ(holidays.NotificationSettings, nullptr);

    const CalendarInfo& rota = list_.Items(2);
    // The counterpart of the empty list above: here the pointer is null, so callers have to test
    // it before they read reminders.
    EXPECT_EQ(rota.DefaultReminders, nullptr);
    EXPECT_FALSE(rota.Primary);
    EXPECT_EQ(rota.Description, "");
}

TEST(CalendarMappingTest, NoObjectGivesTheDefaults) {
    // A null pointer is valid input and gives a calendar with the defaults.
    const GoogleCalendar calendar(nullptr);
    EXPECT_EQ(calendar.Id, "");
    EXPECT_EQ(calendar.BackgroundColor, "#0088aa");
    EXPECT_EQ(calendar.ForegroundColor, "#ffffff");
    EXPECT_EQ(calendar.DefaultReminders, nullptr);
    EXPECT_EQ(calendar.NotificationSettings, nullptr);
}

TEST(CalendarMappingTest, TheTopLevelOfAnEventsAnswerIsACalendar) {
    const json events = json::parse(test::GoogleDataFile("events_primary.json"));
    // The same class reads both kinds of answer: a calendar list entry, and the top level of an
    // events answer, where the calendar's own members stand beside its events.
    const GoogleCalendar calendar(&events);

    EXPECT_EQ(calendar.Kind, "calendar#events");
    EXPECT_EQ(calendar.Summary, "user@example.com");
    EXPECT_EQ(calendar.TimeZone, "Europe/Berlin");
    EXPECT_EQ(calendar.AccessRole, "owner");
    EXPECT_EQ(calendar.BackgroundColor, "#0088aa") << "an events answer names no colours";
    EXPECT_EQ(calendar.ForegroundColor, "#ffffff");
    ASSERT_NE(calendar.DefaultReminders, nullptr);
    EXPECT_EQ(RemindersOf(*calendar.DefaultReminders), (std::vector<std::pair<std::string, int>>{{"popup", 10}}));
}

// No conversion is tried: the text "true" and the number 1 are not booleans, and 42 is not an id.
// A wrong type does not throw either, so one odd member does not cost the others.
TEST(CalendarMappingTest, MistypedMembersCountAsAbsent) {
    const json entry = json::parse(R"({
        "id": 42, "summary": ["x"], "hidden": "true", "selected": 1, "primary": null, "backgroundColor": 5,
        "defaultReminders": {"method": "popup"}, "notificationSettings": [],
        "unknownMember": {"nested": true}
    })");
    const GoogleCalendar calendar(&entry);

    EXPECT_EQ(calendar.Id, "");
    EXPECT_EQ(calendar.Summary, "");
    EXPECT_FALSE(calendar.Hidden);
    EXPECT_FALSE(calendar.Selected);
    EXPECT_FALSE(calendar.Primary);
    EXPECT_EQ(calendar.BackgroundColor, "#0088aa");
    EXPECT_EQ(calendar.DefaultReminders, nullptr);
    EXPECT_EQ(calendar.NotificationSettings, nullptr);
}

// Eight items give eight reminders, since even the one that is no object keeps its place with an
// empty method and 0 minutes. Fractions are cut, 7.9 to 7, and negative numbers stay. The text
// "10" is not a number, and 1e300 and 4294967296 (2 to the power of 32) do not fit an int, so
// these give 0.
TEST(CalendarMappingTest, ReminderMinutesAreReadOnlyFromNumbersInRange) {
    const json reminders = json::parse(R"([
        {"method": "popup"}, {"method": "popup", "minutes": "10"}, {"method": "email", "minutes": 30},
        {"method": "popup", "minutes": 1e300}, {"method": "popup", "minutes": -5}, {"method": "popup", "minutes": 7.9},
        {"method": "popup", "minutes": 4294967296}, "not an object"
    ])");
    const JsonReminderList list(&reminders);

    EXPECT_EQ(RemindersOf(list), (std::vector<std::pair<std::string, int>>{{"popup", 0},
                                                                           {"popup", 0},
                                                                           {"email", 30},
                                                                           {"popup", 0},
                                                                           {"popup", -5},
                                                                           {"popup", 7},
                                                                           {"popup", 0},
                                                                           {"", 0}}));
    EXPECT_FALSE(list.UseDefault);
}

TEST(CalendarListMappingFailureTest, AnswersWithoutItemsOrNotJson) {
    // Valid JSON without a usable "items" array, even with an array at the top, is an empty list
    // and no error.
    EXPECT_EQ(GoogleCalendarList(R"({"kind": "calendar#calendarList"})").Count(), 0);
    EXPECT_EQ(GoogleCalendarList(R"({"items": "none"})").Count(), 0);
    EXPECT_EQ(GoogleCalendarList("[1, 2]").Count(), 0);
    EXPECT_THROW(GoogleCalendarList("<html>"), json::parse_error);
    // Empty text is not valid JSON, so an empty answer throws instead of passing for an account
    // without calendars.
    EXPECT_THROW(GoogleCalendarList(""), json::parse_error);
}

} // namespace
} // namespace pellmara
