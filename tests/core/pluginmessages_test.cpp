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

TEST(CalendarSettingsMessage, MissingMembersReadAsProviderDefaults) {
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(R"({"calendarid":5})");
    EXPECT_EQ(message.calendarid, "");
    EXPECT_EQ(message.refreshcode, "");
    EXPECT_EQ(message.updateinterval, 17);
    EXPECT_EQ(message.source, "");
    EXPECT_EQ(message.defaultreminder, std::nullopt);
    EXPECT_FALSE(message.mutereminders);
    EXPECT_THROW(ReadCalendarSettingsMessage("[]"), std::invalid_argument);
    EXPECT_THROW(ReadCalendarSettingsMessage("{\"refreshcode\":"), std::invalid_argument);
}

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
    EXPECT_EQ(text, std::string(R"({"tokentype":"","refreshcode":"","calendarid":"ical-0123456789abcdef",)"
                                R"("updateinterval":15,"source":"/home/user/team.ics")") +
                        GetParam().members + "}");
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(text);
    EXPECT_EQ(message.defaultreminder, GetParam().defaultreminder);
    EXPECT_EQ(message.mutereminders, GetParam().mutereminders);
}

const ReminderChoiceRow kReminderChoiceRows[] = {
    {"NoChoice", std::nullopt, false, ""},
    {"AtTheStart", 0, false, R"(,"defaultreminder":0)"},
    {"AnHourAhead", 60, false, R"(,"defaultreminder":60)"},
    {"Muted", std::nullopt, true, R"(,"mutereminders":true)"},
    {"Both", 10, true, R"(,"defaultreminder":10,"mutereminders":true)"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderChoiceTest, ::testing::ValuesIn(kReminderChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarSettingsMessage, AnUnusableDefaultReminderIsNone) {
    for (const char* text :
         {R"({"defaultreminder":-5})", R"({"defaultreminder":"10"})", R"({"defaultreminder":1.5})"}) {
        EXPECT_EQ(ReadCalendarSettingsMessage(text).defaultreminder, std::nullopt) << text;
    }
    EXPECT_EQ(ReadCalendarSettingsMessage(R"({"defaultreminder":99999999})").defaultreminder, kMaxDefaultReminder);
}

class RequestDatesTest : public ::testing::TestWithParam<const char*> {
protected:
    FormatSettings Formats() const {
        return std::string(GetParam()) == "Russian" ? FormatSettings::Russian() : FormatSettings::EnglishUnitedStates();
    }
};

TEST_P(RequestDatesTest, RoundTrip) {
    const TDateTime date = EncodeDate(2015, 1, 26);
    EXPECT_EQ(ReadMessageDate(MessageDateText(date, Formats()), Formats()), date);
    EXPECT_EQ(ReadMessageDate(DateTimeToStr(date + 0.5, Formats()), Formats()), date + 0.5) << "with a time part";
}

INSTANTIATE_TEST_SUITE_P(Locales, RequestDatesTest, ::testing::Values("English", "Russian"));

} // namespace
} // namespace pellmara
