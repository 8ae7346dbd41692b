/*
 * Checks that DemoHome builds a private throw-away home with one sample calendar, and that the
 * folder goes with the object while the user's files stay as they were. The fixture points HOME
 * and the XDG variables at a temporary folder with known files, so a stray write shows up when two
 * snapshots are compared. Other tests cover the language of the sample, settings in the seed that
 * must not reach the demo, a constructor that fails midway, and the choice of a language from
 * locale names.
 */
#include "demo/demohome.h"
#include "demo/samplecalendar.h"
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "settings/translations.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

const fs::path kSeedData = PELLMARA_SEED_DATA_DIR;
// Fixed, because the sample's dates follow from it: the demo and the expected text must be made
// for the same moment to be equal.
const TDateTime kNow = EncodeDateTime(2026, 6, 10, 8, 0, 0);

// Every file below a folder with its content, to tell that nothing there changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders get an entry too, so an empty folder added or removed also changes the map.
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? ReadFile(entry.path()) : std::string("<folder>");
    }
    return files;
}

// The user's own places, as the environment names them, each with something in it already.
class DemoHomeTest : public testing::Test {
protected:
    // The settings differ from the demo's on purpose: StartWithOS is true here, and the demo has
    // to report false.
    DemoHomeTest() {
        user_.Write("config/pellmara/settings.json",
                    R"({"controlsettings":{"StartWithOS":true,"Language":"en-us"},"calendars":[]})");
        user_.Write("config/autostart/other.desktop", "[Desktop Entry]\n");
        user_.Write("cache/pellmara/x", "cached");
        user_.Write("share/pellmara/secret.key", "key");
        // Makes sure the folder for the demo exists and has one known entry, which
        // FailureRemovesWhatWasMade counts.
        user_.Write("tmp/.keep", "");
    }
    fs::path Temp() const { return user_.Path() / "tmp"; }

    // Must stay the first member: the variables below take their values from its path, and it is
    // destroyed after them.
    test::TempDir user_{"pellmara-demo-user"};
    test::ScopedEnv home_{"HOME", user_.Path().c_str()};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", (user_.Path() / "config").c_str()};
    test::ScopedEnv cache_{"XDG_CACHE_HOME", (user_.Path() / "cache").c_str()};
    // The constructor puts nothing under this folder, so if it were created, the snapshot would
    // show a new entry.
    test::ScopedEnv state_{"XDG_STATE_HOME", (user_.Path() / "state").c_str()};
    test::ScopedEnv data_{"XDG_DATA_HOME", (user_.Path() / "share").c_str()};
    test::ScopedEnv pellmaraHome_{"PELLMARA_HOME", nullptr};
};

TEST_F(DemoHomeTest, IsPrivateHoldsOnlyTheSampleAndGoesWithoutTouchingTheUsersFiles) {
    const auto before = Snapshot(user_.Path());
    // Declared outside the block, so the path can still be checked after the demo is destroyed.
    fs::path folder;
    {
        const DemoHome demo(Temp(), kSeedData, "/usr/bin/pellmara", "en-us", kNow);
        folder = demo.Folder();
        EXPECT_EQ(folder.parent_path(), Temp());
        EXPECT_THAT(folder.filename().string(), testing::StartsWith("pellmara-demo-"));
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        // The mask drops the file type bits that st_mode also carries; what remains must be access
        // for the owner alone.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(status.st_uid, ::getuid());

        const SettingsLocations places = demo.Locations();
        // The autostart folder and the key file are optional values and are dereferenced here, so
        // the demo has to fill in both.
        for (const fs::path& place : {places.folder, *places.autostartFolder, *places.keyFile}) {
            // A place outside the folder gives a relative path that starts with two dots: seen
            // from /t/demo, /t/demo/config is config, but /t/other is ../other. Only the first two
            // characters are looked at, so dots further on do not matter.
            EXPECT_EQ(place.lexically_relative(folder).string().substr(0, 2).find(".."), std::string::npos) << place;
        }
        const SettingsStore settings(places);
        EXPECT_FALSE(settings.Common().StartWithOS());
        EXPECT_EQ(settings.Common().Language(), "en-us");
        ASSERT_EQ(settings.Calendars().size(), 1u);
        const CalendarEntry& sample = *settings.Calendars().front();
        EXPECT_EQ(sample.type, CalendarType::ICalendar);
        EXPECT_EQ(sample.calendarname, "Pellmara sample");
        EXPECT_EQ(fs::path(sample.source), demo.DataFolder() / kSampleCalendarFileName);
        // Default LocaleTexts hold the built-in English, so no locale file is needed for the
        // expected text.
        EXPECT_EQ(ReadFile(sample.source), MakeSampleCalendar(LocaleTexts{}, kNow));
        EXPECT_TRUE(fs::exists(demo.DataFolder() / "skin" / "moSkin" / "skin.json")) << "seeded as a first start";
    }
    EXPECT_FALSE(fs::exists(folder)) << "removed with everything in it";
    // Temp() lies inside this folder as well, so the comparison also finds anything left beside
    // the demo's own folder.
    EXPECT_EQ(Snapshot(user_.Path()), before);
}

TEST_F(DemoHomeTest, EnvironmentPointsIntoTheFolder) {
    const DemoHome demo(Temp(), kSeedData, "/usr/bin/pellmara", "en-us", kNow);
    // Changes the environment of the whole test process, so the folder functions are asked only
    // after this call.
    demo.PointEnvironmentHere();
    EXPECT_EQ(DataFolder(), demo.DataFolder());
    EXPECT_EQ(UserCacheHome(), demo.CacheFolder());
    EXPECT_EQ(UserStateHome(), demo.StateFolder());
}

TEST_F(DemoHomeTest, SampleIsInTheLanguageAsked) {
    const DemoHome demo(Temp(), kSeedData, "/usr/bin/pellmara", "ru-ru", kNow);
    const SettingsStore settings(demo.Locations());
    EXPECT_EQ(settings.Common().Language(), "ru-ru");
    const LocaleTexts russian = ReadLocaleTexts(kSeedData / "locale" / "locale_ru-ru.json");
    ASSERT_EQ(settings.Calendars().size(), 1u);
    EXPECT_EQ(settings.Calendars().front()->calendarname, russian.sampleCalendarName);
    EXPECT_EQ(ReadFile(settings.Calendars().front()->source), MakeSampleCalendar(russian, kNow));
    // Guards the checks above: if the Russian texts were just the English defaults, those would
    // pass without showing that the language was used.
    EXPECT_NE(russian.sampleMeeting, LocaleTexts{}.sampleMeeting);
}

TEST_F(DemoHomeTest, LanguageWithoutLocaleFileFallsBackToEnglish) {
    const DemoHome demo(Temp(), kSeedData, "/usr/bin/pellmara", "xx-yy", kNow);
    const SettingsStore settings(demo.Locations());
    EXPECT_EQ(settings.Common().Language(), "en-us");
    EXPECT_EQ(settings.Calendars().front()->calendarname, "Pellmara sample");
}

// The seed's own settings.json asks for autostart and a Google calendar. Neither may come through:
// the demo has its one iCalendar entry, and no autostart file appears in the user's folder. The
// seed is copied first so that the source data is not changed.
TEST_F(DemoHomeTest, SeedCalendarsAreNotShown) {
    const test::TempDir seed;
    fs::copy(kSeedData, seed.Path(), fs::copy_options::recursive);
    seed.Write("settings.json", R"({"controlsettings":{"StartWithOS":true},"calendars":[)"
                                R"({"type":"google","calendarid":"team@example.com","refreshcode":"r"}]})");
    const DemoHome demo(Temp(), seed.Path(), "/usr/bin/pellmara", "en-us", kNow);
    const SettingsStore settings(demo.Locations());
    ASSERT_EQ(settings.Calendars().size(), 1u);
    EXPECT_EQ(settings.Calendars().front()->type, CalendarType::ICalendar);
    EXPECT_FALSE(fs::exists(user_.Path() / "config" / "autostart" / "Pellmara.desktop"));
}

// When a constructor throws, the object's destructor does not run, so DemoHome has to remove its
// half-made folder itself. A folder left behind would add at least one entry to the snapshot.
TEST_F(DemoHomeTest, FailureRemovesWhatWasMade) {
    const test::TempDir seed;
    seed.Write("settings.json", "{}");
    fs::create_directories(seed.Path() / "pellmara-sample.ics"); // the sample cannot be written over a folder
    EXPECT_THROW(DemoHome(Temp(), seed.Path(), "/usr/bin/pellmara", "en-us", kNow), std::runtime_error);
    EXPECT_EQ(Snapshot(Temp()).size(), 1u) << "only .keep is left";
}

struct LocaleCase {
    const char* name;
    const char* locale;
    const char* language;
};

class DemoLanguages : public testing::TestWithParam<LocaleCase> {};

TEST_P(DemoLanguages, FollowTheLocale) {
    EXPECT_EQ(DemoLanguage(GetParam().locale), GetParam().language);
}

// Only the language part of the locale counts, so ru_UA gives Russian just as ru_RU does. German,
// the C locale and an empty name all end at en-us.
const LocaleCase kLocales[] = {
    {"Russian", "ru_RU.UTF-8", "ru-ru"}, {"RussianOfUkraine", "ru_UA.UTF-8", "ru-ru"},
    {"English", "en_GB.UTF-8", "en-us"}, {"German", "de_DE.UTF-8", "en-us"},
    {"Posix", "C.UTF-8", "en-us"},       {"Unset", "", "en-us"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DemoLanguages, testing::ValuesIn(kLocales),
                         [](const auto& info) { return info.param.name; });

TEST(MessagesLocale, TakesLcAllThenLcMessagesThenLang) {
    const test::ScopedEnv all("LC_ALL", "");
    const test::ScopedEnv messages("LC_MESSAGES", "ru_RU.UTF-8");
    const test::ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(MessagesLocaleName(), "ru_RU.UTF-8") << "an empty LC_ALL counts as unset";
    // A second object for the same variable: it is destroyed before the first one, so the values
    // are unwound in reverse order.
    const test::ScopedEnv allSet("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(MessagesLocaleName(), "en_US.UTF-8");
}

} // namespace
} // namespace pellmara
