#include "fakes/recording_log.h"
#include "settings/settings_fixture.h"
#include "settings/translations.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

#define PELLMARA_COUNT_TEXT(name, english) +1
constexpr std::size_t kBuiltInTextCount = 0 PELLMARA_TRANSLATE_TEXTS(PELLMARA_COUNT_TEXT);
constexpr std::size_t kEventFormTextCount = 0 PELLMARA_EVENT_FORM_TEXTS(PELLMARA_COUNT_TEXT);
#undef PELLMARA_COUNT_TEXT

namespace fs = std::filesystem;

const fs::path kSeedData = PELLMARA_SEED_DATA_DIR;

class LocalizationTest : public SettingsTest {
protected:
    void WriteLocale(const std::string& code, const std::string& text) const {
        Home().Write("data/locale/locale_" + code + ".json", text);
    }
    void CopySeedLocale(const std::string& code) const {
        WriteLocale(code, ReadFile(kSeedData / "locale" / ("locale_" + code + ".json")));
    }
};

TEST_F(LocalizationTest, FirstStartWritesTheEnglishFileAsShipped) {
    SettingsStore settings(Locations());
    const Translations localization(settings);

    const fs::path written = Data() / "locale" / "locale_en-us.json";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(ReadFile(written), ReadFile(kSeedData / "locale" / "locale_en-us.json"));
    const Json file = Json::parse(ReadFile(written));
    EXPECT_EQ(file["id"], "en-us");
    EXPECT_EQ(file["languagename"], "English");
    EXPECT_EQ(file["version"], "1");
    EXPECT_EQ(file["translate"].size(), kBuiltInTextCount + 1) << "every built-in text and the event form";
    EXPECT_EQ(file["translate"]["EventForm"].size(), kEventFormTextCount);
    EXPECT_EQ(file["translate"]["february"], "FEBRUARY");
    EXPECT_EQ(file["translate"]["version"], "Version: ");
    EXPECT_EQ(file["translate"]["EventForm"]["lblEventSummary"], "Summary: ");

    EXPECT_EQ(localization.Id(), "en-us");
    EXPECT_EQ(localization.Texts().mnuExit, "Exit");
    ASSERT_EQ(settings.Languages().size(), 1u) << "the languages are listed after the file is written";
    EXPECT_EQ(settings.Languages()[0].languagename, "English");
}

TEST_F(LocalizationTest, WrittenMembersAreInAlphabeticalOrderIgnoringCase) {
    const Json file = Translations::ToLocaleJson("en-us", "English", "1", LocaleTexts{});
    std::string previous;
    for (const auto& [name, value] : file["translate"].items()) {
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_LT(previous, lower);
        previous = lower;
    }
    EXPECT_EQ(file.dump(), Json::parse(file.dump()).dump());
}

struct TranslateCase {
    const char* name;
    const char* lookup;
    const char* expected;
};

class TranslateTest : public LocalizationTest, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateTest, FindsTextsIgnoringAsciiCase) {
    SettingsStore settings(Locations());
    const Translations localization(settings);
    EXPECT_EQ(localization.Translate(GetParam().lookup), GetParam().expected);
}

const TranslateCase kTranslateCases[] = {
    {"ExactName", "mnuExit", "Exit"},
    {"UpperCase", "MNUEXIT", "Exit"},
    {"TrailingBlankKept", "version", "Version: "},
    {"NameFoundIgnoringCase", "February", "FEBRUARY"},
    {"UnknownNameReturnsItself", "Button1", "Button1"},
    {"EmptyName", "", ""},
    {"EventFormIsNoText", "EventForm", "EventForm"},
    {"EventFormTextsAreNotFound", "lblEventSummary", "lblEventSummary"},
    {"NonAsciiLettersAreNotFolded", "mnuExİt", "mnuExİt"},
};
INSTANTIATE_TEST_SUITE_P(Rows, TranslateTest, ::testing::ValuesIn(kTranslateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, PartialFileOverridesOnlyWhatItNames) {
    WriteLocale("xx", R"({"translate":{"mnuExit":"Quit","JANUARY":"wrong case","february":7,)"
                      R"("EventForm":{"btnClose":"Shut"}}})");
    SettingsStore settings(Locations());
    Translations localization(settings);
    localization.SetLanguage("xx");
    EXPECT_EQ(localization.Texts().mnuExit, "Quit");
    EXPECT_EQ(localization.Translate("mnuexit"), "Quit");
    EXPECT_EQ(localization.Texts().january, "JANUARY") << "member names match with letter case";
    EXPECT_EQ(localization.Texts().february, "FEBRUARY") << "a text of the wrong type is absent";
    EXPECT_EQ(localization.Texts().EventForm.btnClose, "Shut");
    EXPECT_EQ(localization.Texts().btnClose, "Close");
    EXPECT_EQ(localization.Id(), "en-us");
    EXPECT_EQ(localization.LanguageName(), "English");
}

TEST_F(LocalizationTest, PartialEnglishOverRussianKeepsTheRussianRest) {
    CopySeedLocale("ru-ru");
    WriteSettings(R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[]})");
    SettingsStore settings(Locations());
    Translations localization(settings);
    EXPECT_EQ(localization.Id(), "ru-ru");
    EXPECT_EQ(localization.Translate("mnuExit"), "Выход");
    EXPECT_EQ(localization.Texts().EventForm.tbsEvent, "Событие");

    WriteLocale("en-us", R"({"id":"en-us","translate":{"january":"JANUARY"}})");
    localization.SetLanguage("en-us");
    EXPECT_EQ(localization.Id(), "en-us");
    EXPECT_EQ(localization.LanguageName(), "Русский");
    EXPECT_EQ(localization.Translate("january"), "JANUARY");
    EXPECT_EQ(localization.Translate("february"), "ФЕВРАЛЬ");
}

TEST_F(LocalizationTest, ShippedRussianFileIsComplete) {
    const Json english = Json::parse(ReadFile(kSeedData / "locale" / "locale_en-us.json"));
    const Json russian = Json::parse(ReadFile(kSeedData / "locale" / "locale_ru-ru.json"));
    EXPECT_EQ(russian["id"], "ru-ru");
    ASSERT_EQ(russian["translate"].size(), english["translate"].size());
    for (const auto& [name, value] : english["translate"].items()) {
        ASSERT_TRUE(russian["translate"].contains(name)) << name;
        EXPECT_EQ(russian["translate"][name].type(), value.type()) << name;
    }
    for (const auto& [name, value] : english["translate"]["EventForm"].items()) {
        EXPECT_TRUE(russian["translate"]["EventForm"][name].is_string()) << name;
    }
}

struct UnusableLocaleCase {
    const char* name;
    const char* code;
    const char* content; // nullptr: no file
    const char* level;
};

class UnusableLocaleTest : public LocalizationTest, public ::testing::WithParamInterface<UnusableLocaleCase> {};

TEST_P(UnusableLocaleTest, KeepsTheCurrentTextsAndLogs) {
    CopySeedLocale("ru-ru");
    WriteSettings(R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[]})");
    if (GetParam().content != nullptr) {
        WriteLocale(GetParam().code, GetParam().content);
    }
    SettingsStore settings(Locations());
    Translations localization(settings);
    const test::ScopedLogCapture capture;
    localization.SetLanguage(GetParam().code);
    EXPECT_EQ(localization.Id(), "ru-ru");
    EXPECT_EQ(localization.Translate("mnuExit"), "Выход");
    EXPECT_EQ(capture.Log().TextsAt(GetParam().level).size(), 1u);
}

const UnusableLocaleCase kUnusableLocaleCases[] = {
    {"MissingFile", "de-de", nullptr, "warning"},
    {"EmptyCode", "", nullptr, "warning"},
    {"NotJson", "de-de", R"({"translate":{"mnuExit":"Beenden")", "error"},
    {"NotAnObject", "de-de", R"(["mnuExit"])", "error"},
    {"CodeWithSeparator", "../ru-ru", nullptr, "warning"},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnusableLocaleTest, ::testing::ValuesIn(kUnusableLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, MissingEnglishFileIsRewrittenWithTheBuiltInTexts) {
    CopySeedLocale("ru-ru");
    WriteSettings(R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[]})");
    SettingsStore settings(Locations());
    Translations localization(settings);
    localization.SetLanguage("en-us");
    EXPECT_EQ(localization.Translate("mnuExit"), "Exit") << "the built-in texts, not the current Russian ones";
    EXPECT_EQ(localization.LanguageName(), "English");
}

} // namespace
} // namespace pellmara
