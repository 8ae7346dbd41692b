/*
 * Checks how texts get from the locale files to the program. The tests put files into a data
 * folder, build a SettingsStore and then a Translations on it, and read the texts back by member,
 * by name or by count. SetLanguage lays a file over the texts in use, so the language loaded
 * before matters: what a partial file leaves out keeps its current value. A file that cannot be
 * used leaves the texts alone and is logged.
 */
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "settings/settings_fixture.h"
#include "settings/translations.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

// Each list entry expands to "+1", so a list of three texts gives 0 +1 +1 +1 = 3 at compile time.
// The sizes expected below follow the lists when a text is added.
#define PELLMARA_COUNT_TEXT(name, english) +1
constexpr std::size_t kBuiltInTextCount = 0 PELLMARA_TRANSLATE_TEXTS(PELLMARA_COUNT_TEXT);
constexpr std::size_t kEventFormTextCount = 0 PELLMARA_EVENT_FORM_TEXTS(PELLMARA_COUNT_TEXT);
#undef PELLMARA_COUNT_TEXT
#define PELLMARA_COUNT_PLURAL_TEXT(name, one, other) +1
constexpr std::size_t kPluralTextCount = 0 PELLMARA_PLURAL_TEXTS(PELLMARA_COUNT_PLURAL_TEXT);
#undef PELLMARA_COUNT_PLURAL_TEXT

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
    // The 2 stands for the objects "EventForm" and "Plurals", each a single member here. With 100
    // plain texts and 3 plural ones the size would be 100 + 3 + 2 = 105.
    EXPECT_EQ(file["translate"].size(), kBuiltInTextCount + kPluralTextCount + 2)
        << "every built-in text, the plain form of each text with a number, the event form and the plural forms";
    EXPECT_EQ(file["translate"]["EventForm"].size(), kEventFormTextCount);
    EXPECT_EQ(file["translate"]["Plurals"].size(), kPluralTextCount);
    EXPECT_EQ(file["translate"]["Plurals"]["snoozeMinutes"]["one"], "%s minute");
    EXPECT_EQ(file["translate"]["snoozeMinutes"], "%s minutes") << "the form \"other\" for older builds";
    EXPECT_EQ(file["translate"]["february"], "FEBRUARY");
    // This one is a text; the "version" checked above belongs to the file itself and lies one
    // level higher.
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
        // Strictly less, so two names that differ only in letter case fail too: Translate ignores
        // that case and could not tell them apart. The empty start value lies before any name.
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

// A name that yields no text comes back unchanged. That covers "EventForm", which is an object,
// and the texts inside it. Only ASCII letters are folded: "MNUEXIT" is found, "mnuExİt" is not.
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

// Translate ignores letter case, while the members of a file must match exactly: "JANUARY" in the
// file changes nothing, yet "mnuexit" finds the new "Quit".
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
    // The same member name exists at the top level and in "EventForm"; the file sets only the
    // inner one.
    EXPECT_EQ(localization.Texts().btnClose, "Close");
    // The file has neither "id" nor "languagename", so both stay those of the texts underneath,
    // although the language set is "xx".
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

    // Written only now, when the Russian texts are already in use, so that the English file is
    // laid over them and not over the built-in ones.
    WriteLocale("en-us", R"({"id":"en-us","translate":{"january":"JANUARY"}})");
    localization.SetLanguage("en-us");
    EXPECT_EQ(localization.Id(), "en-us");
    // The file gives an "id" but no "languagename": the id changes and the name stays Russian.
    EXPECT_EQ(localization.LanguageName(), "Русский");
    EXPECT_EQ(localization.Translate("january"), "JANUARY");
    EXPECT_EQ(localization.Translate("february"), "ФЕВРАЛЬ");
}

TEST_F(LocalizationTest, ShippedRussianFileIsComplete) {
    const Json english = Json::parse(ReadFile(kSeedData / "locale" / "locale_en-us.json"));
    const Json russian = Json::parse(ReadFile(kSeedData / "locale" / "locale_ru-ru.json"));
    EXPECT_EQ(russian["id"], "ru-ru");
    // Equal sizes, together with the loop below that finds every English name in the Russian file,
    // mean that neither has a text the other lacks.
    ASSERT_EQ(russian["translate"].size(), english["translate"].size());
    for (const auto& [name, value] : english["translate"].items()) {
        ASSERT_TRUE(russian["translate"].contains(name)) << name;
        EXPECT_EQ(russian["translate"][name].type(), value.type()) << name;
    }
    for (const auto& [name, value] : english["translate"]["EventForm"].items()) {
        EXPECT_TRUE(russian["translate"]["EventForm"][name].is_string()) << name;
    }
    for (const auto& [name, value] : english["translate"]["Plurals"].items()) {
        // Russian whole numbers take "one", "few" or "many"; "other" is wanted too because
        // CountText falls back to it when a category has no form.
        for (const char* category : {"one", "few", "many", "other"}) {
            EXPECT_TRUE(russian["translate"]["Plurals"][name][category].is_string()) << name << " " << category;
        }
    }
}

// The sign counts for nothing when the form is chosen but stays in the text: -22 is treated as 22,
// which takes "few", and gives "-22 минуты".
struct CountRow {
    std::int64_t count;
    const char* english;
    const char* russian;
};

// The CLDR cardinal rules: English "one" for 1 only; Russian "one" for ..1 but not ..11, "few" for ..2-..4 but not
// ..12-..14, "many" for the rest.
const CountRow kCountRows[] = {
    {0, "0 minutes", "0 минут"},        {1, "1 minute", "1 минуту"},
    {2, "2 minutes", "2 минуты"},       {4, "4 minutes", "4 минуты"},
    {5, "5 minutes", "5 минут"},        {11, "11 minutes", "11 минут"},
    {12, "12 minutes", "12 минут"},     {14, "14 minutes", "14 минут"},
    {21, "21 minutes", "21 минуту"},    {22, "22 minutes", "22 минуты"},
    {25, "25 minutes", "25 минут"},     {101, "101 minutes", "101 минуту"},
    {111, "111 minutes", "111 минут"},  {-1, "-1 minute", "-1 минуту"},
    {-22, "-22 minutes", "-22 минуты"}, {1000001, "1000001 minutes", "1000001 минуту"},
};

TEST_F(LocalizationTest, CountsTakeThePluralFormsOfTheShippedLanguages) {
    CopySeedLocale("ru-ru");
    CopySeedLocale("en-us");
    SettingsStore settings(Locations());
    Translations localization(settings);
    for (const CountRow& row : kCountRows) {
        // Switching both ways for each row shows that no form of the language before stays behind.
        localization.SetLanguage("en-us");
        EXPECT_EQ(localization.CountText(localization.Texts().Plurals.snoozeMinutes, row.count), row.english);
        localization.SetLanguage("ru-ru");
        EXPECT_EQ(localization.CountText(localization.Texts().Plurals.snoozeMinutes, row.count), row.russian);
    }
}

struct PluralFileRow {
    const char* name;
    const char* code;
    const char* translate; // the locale file's "translate" object
    std::int64_t count;
    const char* expected;
};

class PluralFileTest : public LocalizationTest, public ::testing::WithParamInterface<PluralFileRow> {};

TEST_P(PluralFileTest, FormsComeFromTheFileWithTheirPlainTextAsFallback) {
    WriteLocale(GetParam().code,
                std::string(R"({"id":")") + GetParam().code + R"(","translate":)" + GetParam().translate + "}");
    SettingsStore settings(Locations());
    Translations localization(settings);
    localization.SetLanguage(GetParam().code);
    EXPECT_EQ(localization.CountText(localization.Texts().Plurals.snoozeMinutes, GetParam().count),
              GetParam().expected);
}

// The file's forms come first, then its plain text, then the built-in forms. Forms from a file
// replace the built-in set whole: Russian 5 is "many", and with only "one" in the file the result
// is "5", not the built-in "5 minutes". With "other" in the file the same count gives "5 мин."
const PluralFileRow kPluralFileRows[] = {
    {"NoTextKeepsTheBuiltInForms", "de-de", R"({"mnuExit":"Beenden"})", 1, "1 minute"},
    {"PlainTextOfAnOlderFileServesEveryCount", "de-de", R"({"snoozeMinutes":"%s Minuten"})", 1, "1 Minuten"},
    {"FormsWinOverThePlainText", "de-de",
     R"({"snoozeMinutes":"%s Minuten","Plurals":{"snoozeMinutes":{"one":"%s Minute","other":"%s Minuten"}}})", 1,
     "1 Minute"},
    {"AMissingCategoryTakesOther", "ru-ru", R"({"Plurals":{"snoozeMinutes":{"one":"%s минуту","other":"%s мин."}}})", 5,
     "5 мин."},
    {"FormsThatAreNoTextsAreIgnored", "de-de",
     R"({"snoozeMinutes":"%s Minuten","Plurals":{"snoozeMinutes":{"one":1,"other":["x"]}}})", 1, "1 Minuten"},
    {"NoFormForTheCountAndNoOtherGivesTheNumberAlone", "ru-ru", R"({"Plurals":{"snoozeMinutes":{"one":"%s минуту"}}})",
     5, "5"},
};
INSTANTIATE_TEST_SUITE_P(Rows, PluralFileTest, ::testing::ValuesIn(kPluralFileRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnusableLocaleCase {
    const char* name;
    const char* code;
    const char* content; // nullptr: no file
    const char* level;
};

class UnusableLocaleTest : public LocalizationTest, public ::testing::WithParamInterface<UnusableLocaleCase> {};

TEST_P(UnusableLocaleTest, KeepsTheCurrentTextsAndLogs) {
    CopySeedLocale("ru-ru");
    // Russian is loaded first so that kept texts can be told from the built-in English ones, which
    // a reset would bring back.
    WriteSettings(R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[]})");
    if (GetParam().content != nullptr) {
        WriteLocale(GetParam().code, GetParam().content);
    }
    SettingsStore settings(Locations());
    Translations localization(settings);
    // Starts after the construction, so that only the messages of SetLanguage are counted.
    const test::ScopedLogCapture capture;
    localization.SetLanguage(GetParam().code);
    EXPECT_EQ(localization.Id(), "ru-ru");
    EXPECT_EQ(localization.Translate("mnuExit"), "Выход");
    EXPECT_EQ(capture.Log().TextsAt(GetParam().level).size(), 1u);
}

// A file that is absent gives a warning, one that is there but cannot be used gives an error. The
// text of "NotJson" stops before its closing braces; "NotAnObject" is sound JSON of the wrong
// kind. A code with a path separator ends as a warning, like a missing file.
const UnusableLocaleCase kUnusableLocaleCases[] = {
    {"MissingFile", "de-de", nullptr, "warning"},
    {"EmptyCode", "", nullptr, "warning"},
    {"NotJson", "de-de", R"({"translate":{"mnuExit":"Beenden")", "error"},
    {"NotAnObject", "de-de", R"(["mnuExit"])", "error"},
    {"CodeWithSeparator", "../ru-ru", nullptr, "warning"},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnusableLocaleTest, ::testing::ValuesIn(kUnusableLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// English is the exception to the rule that a missing file changes nothing, as the built-in texts
// can stand in for it. Nothing Russian stays, not even the language name, unlike with a partial
// English file.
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
