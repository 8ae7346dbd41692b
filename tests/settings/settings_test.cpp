/*
 * Drives a SettingsStore through real files in a temporary folder and checks what its getters
 * return, what settings.json then holds and what lies in the autostart folder. Most tests write or
 * seed a file, construct a store, which loads at once, then change or save it and parse the file
 * again or construct a second store over the same folders. That second store finds the same key
 * file, so values protected by the first one read back. Rows of JSON text with the values expected
 * from them feed the parameterized suites. Edits follow a fixed order: BeginEdit, the setters,
 * then CommitEdit, which saves, or CancelEdit, which does not.
 */
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "platform/autostart.h"
#include "platform/dataprotection.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"
#include "settings/settingsstore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// The macro comes from the build, so the expected files are found wherever it points, independent
// of the temporary folder that holds everything a test writes.
const fs::path kTestData = PELLMARA_TEST_DATA_DIR;

// Compares a whole saved file with an expected one. The protected tokens depend on a key file that
// lives only in this temporary folder, so they are checked one by one first and then replaced by a
// fixed text before the comparison.
TEST_F(SettingsTest, SaveKeepsUnknownMembersInPlaceAndWritesCalendarsLast) {
    Home().Write("data/settings.json", ReadFile(kTestData / "with_unknown_members.json"));
    SettingsStore settings(Locations());
    // An ASSERT rather than an EXPECT, because the lines below index the list and would read past
    // its end if the load gave fewer calendars.
    ASSERT_EQ(settings.Calendars().size(), 2u);
    EXPECT_EQ(settings.Calendars()[0]->refreshcode, "1//plain-refresh-token");

    settings.SaveSettings();

    Json saved = Json::parse(ReadSettings());
    // Built on the key file the store has just used. Another key file could not turn the saved
    // tokens back into plain text.
    const DataProtection protection(KeyFile());
    // In the order of the calendars in the test data: the first has a token, the second has none.
    const std::string plainTokens[] = {"1//plain-refresh-token", ""};
    for (std::size_t i = 0; i < 2; ++i) {
        // A reference into the parsed document, so the assignment at the end of the loop changes
        // what is compared with the expected file.
        Json& token = saved["calendars"][i]["refreshcode"];
        // A token is stored protected: never in the clear, and it reads back under the key. No token needs no key.
        if (plainTokens[i].empty()) {
            EXPECT_EQ(token, "") << "calendar " << i;
        } else {
            EXPECT_EQ(protection.Unprotect(token.get<std::string>()), plainTokens[i]) << "calendar " << i;
            // Searches the raw text of the file, so a copy of the token under any other member
            // would be found as well.
            EXPECT_EQ(ReadSettings().find(plainTokens[i]), std::string::npos);
        }
        // Done for the empty token too, so the expected file carries this text in both calendars.
        token = "@PROTECTED@";
    }
    // The comparison is textual, so the order of the members counts, not only their values. That
    // is what proves unknown members stay in place and calendars come last.
    EXPECT_EQ(saved.dump(2) + "\n", ReadFile(kTestData / "saved_from_unknown_members.json"));
    // Parses the file afresh because the tokens in saved have been replaced by now. Dumping an
    // unchanged document must give back the very same bytes, including the final line break.
    EXPECT_EQ(ReadSettings(), Json::parse(ReadSettings()).dump(2) + "\n") << "two-space indentation";
}

// Secrets a file holds in the clear (written by hand or by an older version) are protected as soon as it is read;
// the log tells so once and names none of them.
TEST_F(SettingsTest, PlainSecretsAreProtectedAtLoad) {
    const std::string address = "https://example.com/private-3f9a/basic.ics";
    Json file = Json::parse(ReadFile(kTestData / "with_unknown_members.json"));
    // Goes behind the two calendars of the test data, hence index 2 below.
    file["calendars"].push_back({{"type", "ical"}, {"calendarid", "school"}, {"source", address}});
    Home().Write("data/settings.json", file.dump(2));
    // Must exist before the first store, since the message is logged while the store is being
    // constructed, and must outlive the second one, which is expected to add no such message.
    const test::ScopedLogCapture capture;
    {
        // The store is const and SaveSettings is never called here, so the rewritten file read
        // below can only come from loading.
        const SettingsStore settings(Locations());
        EXPECT_EQ(settings.Calendars()[0]->refreshcode, "1//plain-refresh-token");
        EXPECT_EQ(settings.Calendars()[2]->source, address);
    }
    const std::string saved = ReadSettings();
    EXPECT_EQ(saved.find("1//plain-refresh-token"), std::string::npos);
    EXPECT_EQ(saved.find(address), std::string::npos);
    // Shows that protecting the values lost nothing: this load starts from the protected text and
    // must arrive at the same plain values.
    const SettingsStore reloaded(Locations());
    EXPECT_EQ(reloaded.Calendars()[0]->refreshcode, "1//plain-refresh-token");
    EXPECT_EQ(reloaded.Calendars()[2]->source, address);

    // Counts log lines, not secrets. The file held two plain secrets, a token and an address, yet
    // the first load may log one line and the second none, so the sum is 1.
    int told = 0;
    for (const test::LogLine& line : capture.Log().Lines()) {
        told += line.text.find("protected now") != std::string::npos ? 1 : 0;
        // Looks for a distinctive part of the secret instead of the whole, so a shortened or
        // partly masked secret in the log fails too.
        EXPECT_EQ(line.text.find("plain-refresh-token"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("private-3f9a"), std::string::npos) << line.text;
    }
    EXPECT_EQ(told, 1) << "told once: the second load found nothing in the clear";
}

// The inner scope destroys the first store before the second is made, so whatever the second one
// returns has passed through the file. The setters are used with no edit open and therefore take
// effect at once.
TEST_F(SettingsTest, RoundTripKeepsEveryValue) {
    {
        SettingsStore settings(Locations());
        settings.Common().SetFirstDay(1);
        settings.Common().SetLanguage("ru-ru");
        settings.Common().SetOpacity(70);
        auto calendar = std::make_unique<CalendarEntry>();
        // Text outside ASCII, to show that names survive writing and parsing unchanged.
        calendar->calendarname = "Семья";
        calendar->calendarid = "family@group.calendar.google.com";
        calendar->updateinterval = 45;
        calendar->type = CalendarType::Google;
        calendar->tokentype = "Bearer";
        calendar->refreshcode = "1//0g-secret";
        // The list owns its entries. After the move the local pointer is null and must not be used
        // again.
        settings.Calendars().push_back(std::move(calendar));
        settings.SaveSettings();
    }
    const SettingsStore reloaded(Locations());
    EXPECT_EQ(reloaded.Common().FirstDay(), 1);
    EXPECT_EQ(reloaded.Common().Language(), "ru-ru");
    EXPECT_EQ(reloaded.Common().Opacity(), 70);
    // Never set above, so this is the built-in false, written out by the save. Had the member been
    // left out of the file, it would read as true.
    EXPECT_FALSE(reloaded.Common().StartWithOS());
    ASSERT_EQ(reloaded.Calendars().size(), 1u);
    // Borrowed from the list and valid only while reloaded lives and keeps the entry.
    const CalendarEntry& calendar = *reloaded.Calendars()[0];
    EXPECT_EQ(calendar.calendarname, "Семья");
    EXPECT_EQ(calendar.calendarid, "family@group.calendar.google.com");
    EXPECT_EQ(calendar.updateinterval, 45);
    EXPECT_EQ(calendar.type, CalendarType::Google);
    EXPECT_EQ(calendar.tokentype, "Bearer");
    EXPECT_EQ(calendar.refreshcode, "1//0g-secret");
    EXPECT_EQ(ReadSettings().find("1//0g-secret"), std::string::npos);
}

// One field holds two kinds of source that are stored differently: a file path stays readable,
// while a web address is protected because the address itself may grant access to the calendar.
TEST_F(SettingsTest, ICalendarSourcesRoundTripAndAnAddressIsNeverStoredInTheClear) {
    const std::string path = "/home/user/Documents/school timetable.ics";
    const std::string address = "https://example.com/private-3f9a/basic.ics";
    {
        SettingsStore settings(Locations());
        // The path becomes calendar 0 and the address calendar 1. The checks below rely on this
        // order.
        for (const std::string& source : {path, address}) {
            auto calendar = std::make_unique<CalendarEntry>();
            calendar->type = CalendarType::ICalendar;
            calendar->calendarid = NewICalendarId();
            calendar->source = source;
            settings.Calendars().push_back(std::move(calendar));
        }
        settings.SaveSettings();
    }
    // Copies the array out of the temporary document, so it stays usable after this statement.
    const Json stored = Json::parse(ReadSettings())["calendars"];
    EXPECT_EQ(stored[0]["type"], "ical");
    EXPECT_EQ(stored[0]["source"], path) << "a file path is no secret";
    EXPECT_TRUE(DataProtection::LooksProtected(stored[1]["source"]));
    EXPECT_EQ(ReadSettings().find("private-3f9a"), std::string::npos);

    const SettingsStore reloaded(Locations());
    ASSERT_EQ(reloaded.Calendars().size(), 2u);
    EXPECT_EQ(reloaded.Calendars()[0]->type, CalendarType::ICalendar);
    EXPECT_EQ(reloaded.Calendars()[0]->source, path);
    EXPECT_EQ(reloaded.Calendars()[1]->source, address);
    // The two entries were given identifiers by separate calls, and equal ones would make
    // calendars indistinguishable to lookups by identifier.
    EXPECT_NE(reloaded.Calendars()[0]->calendarid, reloaded.Calendars()[1]->calendarid);
    EXPECT_TRUE(reloaded.Calendars()[0]->calendarid.starts_with("ical-"));
    EXPECT_EQ(reloaded.Calendars()[0]->calendarid.find("school"), std::string::npos)
        << "the identifier logs and messages carry tells nothing of the source";
}

// The password travels in refreshcode, the same field that holds the token of a Google calendar,
// with tokentype telling the two apart. It is therefore protected by the same path, while the
// account stays readable in the file.
TEST_F(SettingsTest, CalDavEntriesKeepTheirUserAndNeverStoreThePasswordInTheClear) {
    {
        SettingsStore settings(Locations());
        auto calendar = std::make_unique<CalendarEntry>();
        calendar->type = CalendarType::CalDav;
        calendar->calendarid = NewCalendarId("caldav");
        calendar->calendarname = "Work";
        calendar->source = "https://cal.example.org/dav/calendars/anna/work/";
        calendar->account = "anna";
        calendar->tokentype = "basic";
        calendar->refreshcode = "app-password-91";
        settings.Calendars().push_back(std::move(calendar));
        settings.SaveSettings();
    }
    const Json stored = Json::parse(ReadSettings())["calendars"][0];
    EXPECT_EQ(stored["type"], "caldav");
    EXPECT_EQ(stored["account"], "anna");
    EXPECT_TRUE(DataProtection::LooksProtected(stored["refreshcode"]));
    EXPECT_EQ(ReadSettings().find("app-password-91"), std::string::npos);

    const SettingsStore reloaded(Locations());
    ASSERT_EQ(reloaded.Calendars().size(), 1u);
    const CalendarEntry& calendar = *reloaded.Calendars()[0];
    EXPECT_EQ(calendar.type, CalendarType::CalDav);
    EXPECT_TRUE(calendar.calendarid.starts_with("caldav-"));
    EXPECT_EQ(calendar.account, "anna");
    EXPECT_EQ(calendar.refreshcode, "app-password-91");
    EXPECT_EQ(calendar.source, "https://cal.example.org/dav/calendars/anna/work/");
}

// A newer build's kind reads as a calendar without a provider here, and goes back to the file under its own name.
TEST_F(SettingsTest, AnUnknownCalendarKindIsWrittenBackUnderItsOwnName) {
    // Covers two ways of not matching a known kind: a word that is unknown here and a known word
    // in other letter case. Both must come back from a save exactly as written.
    Home().Write(
        "data/settings.json",
        R"({"controlsettings":{},"calendars":[{"type":"exchange","calendarid":"ews-1","calendarname":"Office"},)"
        R"({"type":"LOCAL","calendarid":"old"}]})");
    {
        SettingsStore settings(Locations());
        ASSERT_EQ(settings.Calendars().size(), 2u);
        // In memory the kind is just Local, so the enum value alone could not restore the word
        // "exchange". The entry has to carry the original text through to the save.
        EXPECT_EQ(settings.Calendars()[0]->type, CalendarType::Local);
        settings.SaveSettings();
    }
    const Json stored = Json::parse(ReadSettings())["calendars"];
    EXPECT_EQ(stored[0]["type"], "exchange");
    EXPECT_EQ(stored[1]["type"], "LOCAL");
}

// The built-in values differ from the defaults used when a file exists but lacks a member: the
// language is "en-us" instead of empty, the opacity 50 instead of 100, and StartWithOS false
// instead of true. Keep the two sets apart when changing either.
TEST_F(SettingsTest, NoFileAndNoSeedGiveTheBuiltInValues) {
    SettingsStore settings(Locations());
    EXPECT_EQ(settings.Common().Language(), "en-us");
    EXPECT_EQ(settings.Common().FirstDay(), 0);
    EXPECT_EQ(settings.Common().Opacity(), 50);
    EXPECT_FALSE(settings.Common().StartWithOS());
    EXPECT_TRUE(settings.Calendars().empty());
    EXPECT_FALSE(settings.Document().has_value());
    EXPECT_FALSE(settings.DamagedSettingsBackup().has_value());
    EXPECT_FALSE(fs::exists(AutostartEntry())) << "the built-in values do not touch the autostart entry";
    EXPECT_EQ(settings.SkinPath(), Data() / "skin" / "moSkin" / "skin.json");
    // Restricts the characters only, to digits and dots, so the test need not change with the
    // version.
    EXPECT_EQ(settings.FileVersion().find_first_not_of("0123456789."), std::string::npos);

    settings.SaveSettings();
    const Json saved = Json::parse(ReadSettings());
    // Pins the full set of members, their order and the compact spelling. Note that the opacity is
    // stored as "Transparency", with the same number and not its complement.
    EXPECT_EQ(saved.dump(),
              R"({"controlsettings":{"FirstDay":0,"StartWithOS":false,"Language":"en-us",)"
              R"("Transparency":50,"ReminderSound":true,"DesktopNotifications":false,"ShowWeekNumbers":false},)"
              R"("calendars":[]})");
}

// One row: the JSON to load and the values expected from the getters.
struct ReadCase {
    const char* name;
    // Raw JSON text for the whole "controlsettings" value.
    const char* controls;
    // Raw JSON text for the single element of "calendars". It need not be an object: one row
    // passes 42.
    const char* calendar;
    int firstDay;
    bool startWithOS;
    const char* language;
    // Expected from Opacity(), named after the member in the file.
    int transparency;
    int updateInterval;
    CalendarType type;
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SettingsReadTest : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsTypedValuesWithTheirDefaults) {
    const ReadCase& row = GetParam();
    // Splices the row into a complete document. The row AllAbsent, for example, gives
    // {"controlsettings":{},"calendars":[{}]}, which is valid but leaves every value to its
    // default.
    WriteSettings(std::string(R"({"controlsettings":)") + row.controls + R"(,"calendars":[)" + row.calendar + "]}");
    const SettingsStore settings(Locations());
    EXPECT_EQ(settings.Common().FirstDay(), row.firstDay);
    EXPECT_EQ(settings.Common().StartWithOS(), row.startWithOS);
    EXPECT_EQ(settings.Common().Language(), row.language);
    EXPECT_EQ(settings.Common().Opacity(), row.transparency);
    ASSERT_EQ(settings.Calendars().size(), 1u);
    EXPECT_EQ(settings.Calendars()[0]->updateinterval, row.updateInterval);
    EXPECT_EQ(settings.Calendars()[0]->type, row.type);
}

// Update intervals are held between 1 and 1440 before any narrowing: 65537 gives 1440, where
// keeping sixteen bits would give 1, and 18446744073709551615 gives 1440, where a signed reading
// would give -1 and so 1. FirstDay, by contrast, does wrap: 257 - 256 = 1. A value of the wrong
// type counts as absent without spoiling its neighbours: 1 is no bool, "1" no number and 40.5 no
// whole number. Type names must match in letter case.
const ReadCase kReadCases[] = {
    {"AllAbsent", "{}", "{}", 0, true, "", 100, 15, CalendarType::Local},
    {"AllPresent", R"({"FirstDay":1,"StartWithOS":false,"Language":"ru-ru","Transparency":40})",
     R"({"type":"google","updateinterval":60})", 1, false, "ru-ru", 40, 60, CalendarType::Google},
    {"WrongTypesReadAsAbsent", R"({"FirstDay":"1","StartWithOS":1,"Language":7,"Transparency":40.5})",
     R"({"type":1,"updateinterval":"60"})", 0, true, "", 100, 15, CalendarType::Local},
    {"UpdateIntervalAboveADayIsADay", "{}", R"({"updateinterval":65537})", 0, true, "", 100, 1440, CalendarType::Local},
    {"UpdateIntervalOfADayAndAMinuteIsADay", "{}", R"({"updateinterval":1441})", 0, true, "", 100, 1440,
     CalendarType::Local},
    {"HugeUpdateIntervalIsADay", "{}", R"({"updateinterval":18446744073709551615})", 0, true, "", 100, 1440,
     CalendarType::Local},
    {"NegativeUpdateIntervalIsOneMinute", "{}", R"({"updateinterval":-1})", 0, true, "", 100, 1, CalendarType::Local},
    {"ZeroUpdateIntervalIsOneMinute", "{}", R"({"updateinterval":0})", 0, true, "", 100, 1, CalendarType::Local},
    {"UpdateIntervalOfADayStays", "{}", R"({"updateinterval":1440})", 0, true, "", 100, 1440, CalendarType::Local},
    {"FirstDayWrapsAt256", R"({"FirstDay":257})", "{}", 1, true, "", 100, 15, CalendarType::Local},
    {"TypeInOtherCaseIsLocal", "{}", R"({"type":"Google"})", 0, true, "", 100, 15, CalendarType::Local},
    {"UnknownTypeIsLocal", "{}", R"({"type":"exchange"})", 0, true, "", 100, 15, CalendarType::Local},
    {"ICalendarType", "{}", R"({"type":"ical"})", 0, true, "", 100, 15, CalendarType::ICalendar},
    {"CalDavType", "{}", R"({"type":"caldav"})", 0, true, "", 100, 15, CalendarType::CalDav},
    {"CalendarThatIsNoObjectReadsAsDefaults", "{}", "42", 0, true, "", 100, 15, CalendarType::Local},
};
// The lambda turns the row's name into the test's name, so names must be unique within a table and
// consist of letters, digits and underscores. The same holds for the other tables below.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Transparency" holds the opacity; the calendar must stay findable and a value never wraps round.
struct OpacityCase {
    const char* name;
    // Raw JSON text, which is why the row with a string brings its own quotation marks.
    const char* stored;
    int read;
};

class OpacityReadTest : public SettingsTest, public ::testing::WithParamInterface<OpacityCase> {};

// Loading corrects the value in memory, and the file follows with the next save. Both are checked,
// as a store that wrote back the original number would pass the first check alone.
TEST_P(OpacityReadTest, IsBroughtIntoTheRangeTheDialogShowsAndSavedSo) {
    WriteSettings(std::string(R"({"controlsettings":{"Transparency":)") + GetParam().stored + R"(},"calendars":[]})");
    SettingsStore settings(Locations());
    EXPECT_EQ(settings.Common().Opacity(), GetParam().read);
    settings.SaveSettings();
    EXPECT_EQ(Json::parse(ReadSettings())["controlsettings"]["Transparency"], GetParam().read);
}

// The range is 20 to 100, both ends included. 19 and -5 are raised to 20, and 300 is lowered to
// 100, where keeping eight bits would give 44. Something that is no number is treated as absent
// and reads as 100.
const OpacityCase kOpacityCases[] = {
    {"Zero", "0", 20},           {"JustBelowTheLeast", "19", 20}, {"TheLeast", "20", 20}, {"Opaque", "100", 100},
    {"AboveOpaque", "300", 100}, {"NoNumber", R"("abc")", 100},   {"Negative", "-5", 20},
};
INSTANTIATE_TEST_SUITE_P(Rows, OpacityReadTest, ::testing::ValuesIn(kOpacityCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReminderOptionsCase {
    const char* name;
    const char* controls;
    bool sound;
    bool desktop;
    bool weeks;
};

class ReminderOptionsTest : public SettingsTest, public ::testing::WithParamInterface<ReminderOptionsCase> {};

// Checks reading and editing in one pass: the defaults on load, the unchanged getters while the
// edit is open, and the new values in a second store after the commit.
TEST_P(ReminderOptionsTest, ReadsTheReminderAndWeekNumberOptionsWithTheirDefaultsAndKeepsThemThroughAnEdit) {
    WriteSettings(std::string(R"({"controlsettings":)") + GetParam().controls + R"(,"calendars":[]})");
    SettingsStore settings(Locations());
    EXPECT_EQ(settings.Common().ReminderSound(), GetParam().sound);
    EXPECT_EQ(settings.Common().DesktopNotifications(), GetParam().desktop);
    EXPECT_EQ(settings.Common().ShowWeekNumbers(), GetParam().weeks);

    settings.BeginEdit();
    // Setting the opposite of what was read makes every option change in every row, so the
    // reloaded values cannot be right merely because they equal the defaults.
    settings.Common().SetReminderSound(!GetParam().sound);
    settings.Common().SetDesktopNotifications(!GetParam().desktop);
    settings.Common().SetShowWeekNumbers(!GetParam().weeks);
    EXPECT_EQ(settings.Common().ReminderSound(), GetParam().sound) << "pending until committed";
    settings.CommitEdit();
    const SettingsStore reloaded(Locations());
    EXPECT_EQ(reloaded.Common().ReminderSound(), !GetParam().sound);
    EXPECT_EQ(reloaded.Common().DesktopNotifications(), !GetParam().desktop);
    EXPECT_EQ(reloaded.Common().ShowWeekNumbers(), !GetParam().weeks);
}

// Only true and false count. In the last row a 0 does not switch the sound off; it is ignored and
// the default, on, applies.
const ReminderOptionsCase kReminderOptionsCases[] = {
    {"AbsentSoundOnDesktopAndWeeksOff", "{}", true, false, false},
    {"Present", R"({"ReminderSound":false,"DesktopNotifications":true,"ShowWeekNumbers":true})", false, true, true},
    {"WrongTypesReadAsAbsent", R"({"ReminderSound":0,"DesktopNotifications":"true","ShowWeekNumbers":1})", true, false,
     false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderOptionsTest, ::testing::ValuesIn(kReminderOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReminderChoiceCase {
    const char* name;
    const char* calendar;
    // Empty means that the calendar makes no choice of its own. That differs from 0, which is a
    // choice.
    std::optional<int> defaultReminder;
    bool muted;
};

class ReminderChoiceReadTest : public SettingsTest, public ::testing::WithParamInterface<ReminderChoiceCase> {};

// Follows a row through load, save and a second load, so a corrected value must also be stable:
// reading it again may not change it further.
TEST_P(ReminderChoiceReadTest, ReadsTheCalendarsReminderChoiceAndWritesItBack) {
    WriteSettings(std::string(R"({"controlsettings":{},"calendars":[)") + GetParam().calendar + "]}");
    {
        SettingsStore settings(Locations());
        ASSERT_EQ(settings.Calendars().size(), 1u);
        EXPECT_EQ(settings.Calendars()[0]->defaultreminder, GetParam().defaultReminder);
        EXPECT_EQ(settings.Calendars()[0]->mutereminders, GetParam().muted);
        settings.SaveSettings();
    }
    const Json saved = Json::parse(ReadSettings())["calendars"][0];
    // Judged by the value that was read, not by the original text. A file with -10 loads as no
    // choice, so the member must be gone after the save.
    EXPECT_EQ(saved.contains("defaultreminder"), GetParam().defaultReminder.has_value())
        << "no choice, no member: the entry stays as older versions wrote it";
    EXPECT_EQ(saved.contains("mutereminders"), GetParam().muted);
    const SettingsStore reloaded(Locations());
    EXPECT_EQ(reloaded.Calendars()[0]->defaultreminder, GetParam().defaultReminder);
    EXPECT_EQ(reloaded.Calendars()[0]->mutereminders, GetParam().muted);
}

// A negative number is dropped instead of being raised to 0, since 0 is a valid choice of its own.
// A number that is too large is still a choice and is cut to kMaxDefaultReminder.
const ReminderChoiceCase kReminderChoiceCases[] = {
    {"NoChoice", R"({"type":"ical"})", std::nullopt, false},
    {"Both", R"({"type":"ical","defaultreminder":10,"mutereminders":true})", 10, true},
    {"AtTheStart", R"({"type":"ical","defaultreminder":0})", 0, false},
    {"MutedGoogle", R"({"type":"google","mutereminders":true})", std::nullopt, true},
    {"NegativeIsNone", R"({"defaultreminder":-10})", std::nullopt, false},
    {"WrongTypesAreNone", R"({"defaultreminder":"10","mutereminders":"yes"})", std::nullopt, false},
    {"AboveFourWeeksIsFourWeeks", R"({"defaultreminder":1000000})", kMaxDefaultReminder, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderChoiceReadTest, ::testing::ValuesIn(kReminderChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CalendarColorCase {
    const char* name;
    const char* calendar;
    const char* color; // as read, and as saved when not empty
};

class CalendarColorTest : public SettingsTest, public ::testing::WithParamInterface<CalendarColorCase> {};

TEST_P(CalendarColorTest, ReadsTheCalendarsColourAndWritesItBack) {
    WriteSettings(std::string(R"({"controlsettings":{},"calendars":[)") + GetParam().calendar + "]}");
    {
        SettingsStore settings(Locations());
        ASSERT_EQ(settings.Calendars().size(), 1u);
        EXPECT_EQ(settings.Calendars()[0]->color, GetParam().color);
        settings.SaveSettings();
    }
    const Json saved = Json::parse(ReadSettings())["calendars"][0];
    // Covers refused colours as well as absent ones: "teal" reads as empty, and the save then
    // removes the member from the entry.
    if (std::string(GetParam().color).empty()) {
        EXPECT_FALSE(saved.contains("color")) << "no colour, no member: the entry stays as older versions wrote it";
    } else {
        // With the empty fallback a missing member fails this check instead of throwing.
        EXPECT_EQ(saved.value("color", ""), GetParam().color);
    }
}

// The accepted form is # with six hexadecimal digits, brought to upper case. With eight digits the
// last two are cut off, so #1BADF8FF becomes #1BADF8. The number 1814008 equals 0x1BADF8, but a
// colour must be a string, so it is refused.
const CalendarColorCase kCalendarColorCases[] = {
    {"None", R"({"type":"ical"})", ""},
    {"LowerCase", R"({"type":"google","color":"#1badf8"})", "#1BADF8"},
    {"AlphaLastIsDropped", R"({"color":"#1BADF8FF"})", "#1BADF8"},
    {"NamesAreRefused", R"({"color":"teal"})", ""},
    {"ShortFormIsRefused", R"({"color":"#fff"})", ""},
    {"WrongType", R"({"color":1814008})", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, CalendarColorTest, ::testing::ValuesIn(kCalendarColorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The data folder starts out absent. Finding the seed's language in the store proves that copying
// comes before loading within the same construction, and the dot file proves that hidden files are
// not skipped.
TEST_F(SettingsTest, SeedingCopiesTheWholeTreeAndLoadsTheCopy) {
    Home().Write("seed/settings.json", R"({"controlsettings":{"Language":"ru-ru"},"calendars":[]})");
    Home().Write("seed/locale/locale_en-us.json", R"({"id":"en-us"})");
    Home().Write("seed/skin/moSkin/skin.json", "{}");
    Home().Write("seed/skin/moSkin/.hidden", "dot file");
    const SettingsStore settings(Locations());
    EXPECT_EQ(settings.Common().Language(), "ru-ru");
    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_en-us.json"), R"({"id":"en-us"})");
    EXPECT_EQ(ReadFile(Data() / "skin" / "moSkin" / "skin.json"), "{}");
    EXPECT_EQ(ReadFile(Data() / "skin" / "moSkin" / ".hidden"), "dot file");
}

TEST_F(SettingsTest, SeedingAddsOnlyWhatTheDataFolderLacks) {
    // As an interrupted first start of an older version left it: settings.json there, the rest partly missing.
    WriteSettings(R"({"controlsettings":{"Language":"en-us"},"calendars":[]})");
    // The same folder also lacks a file that the seed has, so the decision must be made for each
    // file. Skipping folders that already exist would leave locale_ru-ru.json missing.
    Home().Write("data/locale/locale_en-us.json", R"({"id":"mine"})");
    Home().Write("seed/settings.json", R"({"controlsettings":{"Language":"ru-ru"},"calendars":[]})");
    Home().Write("seed/locale/locale_en-us.json", R"({"id":"en-us"})");
    Home().Write("seed/locale/locale_ru-ru.json", "{}");
    Home().Write("seed/skin/moSkin/skin.json", "{}");
    const SettingsStore settings(Locations());
    // The user's own settings win over the seed's, which name another language.
    EXPECT_EQ(settings.Common().Language(), "en-us");
    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_en-us.json"), R"({"id":"mine"})");
    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_ru-ru.json"), "{}");
    EXPECT_EQ(ReadFile(Data() / "skin" / "moSkin" / "skin.json"), "{}");
}

// Private means mode 0700 for the folder and 0600 for the file. Comparing for equality also
// catches permissions that are too narrow for the owner.
TEST_F(SettingsTest, DataFolderAndSettingsFileArePrivate) {
    Home().Write("seed/settings.json", R"({"controlsettings":{},"calendars":[]})");
    SettingsStore settings(Locations());
    EXPECT_EQ(fs::status(Data()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(Data() / "settings.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // A file an older version left readable by everyone is made private by the next start, and by a save.
    const auto openToAll = fs::perms::group_read | fs::perms::others_read;
    // Adds the bits to those already set, 0600 becoming 0644. Without the add option the owner's
    // own rights would be replaced and the next store could not open the file as usual.
    fs::permissions(Data() / "settings.json", openToAll, fs::perm_options::add);
    const SettingsStore next(Locations());
    EXPECT_EQ(fs::status(Data() / "settings.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Opened up again because the load above has already closed it. Otherwise the check after the
    // save would pass without the save doing anything.
    fs::permissions(Data() / "settings.json", openToAll, fs::perm_options::add);
    settings.SaveSettings();
    EXPECT_EQ(fs::status(Data() / "settings.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

struct DamagedCase {
    const char* name;
    // The exact content of the file, which the backup must repeat byte for byte.
    const char* content;
};

class DamagedSettingsTest : public SettingsTest, public ::testing::WithParamInterface<DamagedCase> {};

// A file that cannot be used is moved or copied aside, reported once in the log and once to the
// user, and replaced by the built-in values, not by the defaults for absent members.
TEST_P(DamagedSettingsTest, IsKeptAsideAndTheBuiltInValuesApply) {
    const test::ScopedLogCapture capture;
    WriteSettings(GetParam().content);
    SettingsStore settings(Locations());

    const fs::path backup = Data() / "settings.json.bad";
    EXPECT_EQ(settings.DamagedSettingsBackup(), backup);
    EXPECT_EQ(ReadFile(backup), GetParam().content) << "nothing of the damaged file is lost";
    EXPECT_EQ(settings.Common().Language(), "en-us");
    EXPECT_EQ(settings.Common().Opacity(), 50);
    EXPECT_TRUE(settings.Calendars().empty());
    // Exactly one error is required before the next line reads the first one, which must name the
    // backup so that a reader of the log can find it.
    ASSERT_EQ(capture.Log().TextsAt("error").size(), 1u);
    EXPECT_NE(capture.Log().TextsAt("error")[0].find("settings.json.bad"), std::string::npos);
    // Taking the notice uses it up, while the call to DamagedSettingsBackup above did not.
    EXPECT_EQ(settings.TakeDamagedSettingsNotice(), backup);
    EXPECT_EQ(settings.TakeDamagedSettingsNotice(), std::nullopt) << "the user is told once";

    // Puts a good file in place. The next store then reports no damage, so the report belongs to a
    // store's own load and not to a backup left in the folder.
    settings.SaveSettings();
    const SettingsStore next(Locations());
    EXPECT_FALSE(next.DamagedSettingsBackup().has_value());
    EXPECT_EQ(next.Common().Language(), "en-us");
    EXPECT_EQ(next.Common().Opacity(), 50);
}

// Valid JSON can still count as damaged: the top level must be an object, with "controlsettings"
// an object and "calendars" an array, both present. Wrong types deeper inside are no damage; there
// the defaults apply, as kReadCases shows.
const DamagedCase kDamagedCases[] = {
    {"Empty", ""},
    {"Truncated", R"({"controlsettings":{"FirstDay":1},"calend)"},
    {"NotAnObject", R"([{"controlsettings":{}}])"},
    {"NoControlSettings", R"({"calendars":[]})"},
    {"ControlSettingsNotAnObject", R"({"controlsettings":[],"calendars":[]})"},
    {"NoCalendars", R"({"controlsettings":{"FirstDay":1}})"},
    {"CalendarsNotAnArray", R"({"controlsettings":{},"calendars":{}})"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DamagedSettingsTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The backup needs a free name when settings.json.bad is taken. The test asks only for a different
// name, so the way it is chosen may change.
TEST_F(SettingsTest, AnEarlierBadFileIsNotOverwritten) {
    Home().Write("data/settings.json.bad", "first damage");
    WriteSettings("second damage");
    const SettingsStore settings(Locations());
    ASSERT_TRUE(settings.DamagedSettingsBackup().has_value());
    EXPECT_NE(*settings.DamagedSettingsBackup(), Data() / "settings.json.bad");
    EXPECT_EQ(ReadFile(*settings.DamagedSettingsBackup()), "second damage");
    EXPECT_EQ(ReadFile(Data() / "settings.json.bad"), "first damage");
}

TEST_F(SettingsTest, EditsGoToThePendingValuesUntilCommitted) {
    SettingsStore settings(Locations());
    // Used through every edit below, so the store must keep this one object and may not replace it
    // on begin, cancel or commit.
    GeneralOptions& common = settings.Common();
    common.SetFirstDay(1);
    EXPECT_EQ(common.FirstDay(), 1) << "idle: at once";

    settings.BeginEdit();
    // From here on the getters keep answering with the committed values, while the setters reach
    // the pending copy only.
    common.SetFirstDay(0);
    common.SetLanguage("ru-ru");
    common.SetOpacity(20);
    common.SetStartWithOS(true);
    EXPECT_EQ(common.FirstDay(), 1);
    EXPECT_EQ(common.Language(), "en-us");
    EXPECT_EQ(common.Opacity(), 50);
    EXPECT_FALSE(common.StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry())) << "the autostart entry waits for the commit";

    settings.CancelEdit();
    EXPECT_FALSE(common.InTransaction());
    EXPECT_EQ(common.FirstDay(), 1);
    EXPECT_EQ(common.Language(), "en-us");
    EXPECT_EQ(common.Opacity(), 50);
    EXPECT_FALSE(common.StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry())) << "a cancelled edit leaves the desktop unchanged";
    // Holds for the first setter too: with no edit open it changes the value in memory but writes
    // no file.
    EXPECT_FALSE(fs::exists(Data() / "settings.json")) << "cancelling does not save";

    settings.BeginEdit();
    common.SetLanguage("ru-ru");
    settings.BeginEdit(); // starts over from the committed values
    common.SetOpacity(80);
    common.SetStartWithOS(true);
    settings.CommitEdit();
    // The language was set before the second BeginEdit, which dropped it. The opacity came after
    // it and is committed.
    EXPECT_EQ(common.Language(), "en-us");
    EXPECT_EQ(common.Opacity(), 80);
    EXPECT_TRUE(common.StartWithOS());
    EXPECT_EQ(ReadAutostartProgram(ReadFile(AutostartEntry())), fs::path("/opt/pellmara/bin/pellmara"))
        << "the commit applies the autostart entry";
    EXPECT_EQ(Json::parse(ReadSettings())["controlsettings"]["Transparency"], 80) << "committing saves";

    common.Commit(); // no edit open: the stale pending copy must not overwrite anything
    EXPECT_EQ(common.Opacity(), 80);
}

TEST_F(SettingsTest, FailingSaveLeavesTheEditOpenAndTheDesktopUnchanged) {
    SettingsStore settings(Locations());
    GeneralOptions& common = settings.Common();
    // A folder where settings.json belongs: the atomic replace cannot put a file there.
    fs::create_directories(Data() / "settings.json");
    settings.BeginEdit();
    common.SetOpacity(30);
    common.SetStartWithOS(true);
    // The save has to come before the pending values are adopted and before the autostart entry is
    // written. In another order a failure would leave memory or desktop ahead of the file, which
    // the checks below rule out.
    EXPECT_THROW(settings.CommitEdit(), std::runtime_error);
    EXPECT_TRUE(common.InTransaction()) << "the user can retry or cancel";
    EXPECT_EQ(common.Opacity(), 50);
    EXPECT_FALSE(common.StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry()));

    // Removes a folder only if it is empty, so this would throw if the failed save had left
    // something inside.
    fs::remove(Data() / "settings.json");
    // No BeginEdit before the retry: it would start over from the committed values and lose the
    // opacity of 30.
    settings.CommitEdit(); // the retry commits what was edited
    EXPECT_EQ(common.Opacity(), 30);
    EXPECT_TRUE(fs::exists(AutostartEntry()));
}

// The calendar list lies outside the edit. Erasing acts on it at once, and CancelEdit brings back
// the general options but no calendar.
TEST_F(SettingsTest, RemovedCalendarStaysRemovedAfterCancel) {
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[{"calendarid":"a"},{"calendarid":"b"}]})");
    SettingsStore settings(Locations());
    settings.BeginEdit();
    settings.Calendars().erase(settings.Calendars().begin());
    settings.CancelEdit();
    ASSERT_EQ(settings.Calendars().size(), 1u);
    // An edit without changes, used for the save it ends with. That save writes the list as it
    // stands, with "b" alone.
    settings.BeginEdit();
    settings.CommitEdit();
    const Json saved = Json::parse(ReadSettings());
    ASSERT_EQ(saved["calendars"].size(), 1u);
    EXPECT_EQ(saved["calendars"][0]["calendarid"], "b");
}

TEST_F(SettingsTest, AutostartResults) {
    // Works without a store, straight on the entry: SetAutostart reports success or failure by its
    // result and is independent of the StartWithOS option.
    const GeneralOptions common(Autostart("/opt/pellmara/bin/pellmara", Home().Path() / "autostart"));
    EXPECT_FALSE(common.SetAutostart(false)) << "removing an absent entry fails";
    EXPECT_TRUE(common.SetAutostart(true));
    EXPECT_EQ(ReadAutostartProgram(ReadFile(AutostartEntry())), fs::path("/opt/pellmara/bin/pellmara"));
    EXPECT_TRUE(common.SetAutostart(false));
    EXPECT_FALSE(fs::exists(AutostartEntry()));
}

// Each load writes or removes the entry to match StartWithOS, so the desktop follows the file even
// if it was changed by hand. Without a file the entry is left alone.
TEST_F(SettingsTest, LoadingBringsTheAutostartEntryInLineWithTheFile) {
    WriteSettings(R"({"controlsettings":{},"calendars":[]})"); // StartWithOS absent reads as true
    { const SettingsStore settings(Locations("/old/place/pellmara")); }
    EXPECT_EQ(ReadAutostartProgram(ReadFile(AutostartEntry())), fs::path("/old/place/pellmara"));

    { const SettingsStore moved(Locations("/new/place/pellmara")); }
    EXPECT_EQ(ReadAutostartProgram(ReadFile(AutostartEntry())), fs::path("/new/place/pellmara"))
        << "a moved program rewrites the entry";

    // The entry written by the store before is still there, so its absence below shows that
    // loading removed it.
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    const SettingsStore disabled(Locations("/new/place/pellmara"));
    EXPECT_FALSE(fs::exists(AutostartEntry()));
}

// The files are written out of order so that the sorting is put to the test.
TEST_F(SettingsTest, ScanLanguagesListsTheLocaleFilesInNameOrder) {
    const test::ScopedLogCapture capture;
    Home().Write("data/locale/locale_ru-ru.json", R"({"id":"ru-ru","languagename":"Русский"})");
    Home().Write("data/locale/locale_en-us.json", R"({"id":"en-us","languagename":"English","version":"1"})");
    Home().Write("data/locale/locale_de-de.json", R"({"id":"de-de",)");
    // Makes locale_xx.json a folder whose name fits the pattern. It must be passed over.
    Home().Write("data/locale/locale_xx.json/inner.json", "{}");
    Home().Write("data/locale/other.json", R"({"id":"other"})");
    Home().Write("data/locale/locale_nameless.json", R"({"id":7})");
    SettingsStore settings(Locations());
    settings.ScanLanguages();
    settings.ScanLanguages(); // listing again does not double the list
    // Of the six names, the folder, other.json and the unparsable locale_de-de.json drop out.
    // Sorted by file name, en-us, nameless and ru-ru remain.
    ASSERT_EQ(settings.Languages().size(), 3u);
    EXPECT_EQ(settings.Languages()[0].id, "en-us");
    EXPECT_EQ(settings.Languages()[0].languagename, "English");
    // The file locale_nameless.json is valid JSON, so it stays in the list, but its id is a number
    // and it has no name. Both read as empty.
    EXPECT_EQ(settings.Languages()[1].id, "");
    EXPECT_EQ(settings.Languages()[1].languagename, "");
    EXPECT_EQ(settings.Languages()[2].id, "ru-ru");
    EXPECT_EQ(settings.Languages()[2].languagename, "Русский");
    EXPECT_FALSE(capture.Log().TextsAt("error").empty()) << "the broken file is reported";
}

// Identifiers may occur twice, and then the later entry wins: "a" gives "Second", not "First". The
// match respects letter case, and an identifier that is not found gives an empty name instead of
// an error.
TEST_F(SettingsTest, CalendarNameIsTheLastEntryWithTheIdentifier) {
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[)"
                  R"({"calendarid":"a","calendarname":"First"},{"calendarid":"b","calendarname":"Other"},)"
                  R"({"calendarid":"a","calendarname":"Second"}]})");
    const SettingsStore settings(Locations());
    EXPECT_EQ(settings.GetCalendarName("a"), "Second");
    EXPECT_EQ(settings.GetCalendarName("A"), "");
    EXPECT_EQ(settings.GetCalendarName(""), "");
}

} // namespace
} // namespace pellmara
