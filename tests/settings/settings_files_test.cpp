// Files at start that are damaged, odd or left by an interrupted start, and secrets that cannot be deciphered.
#include "fakes/recording_log.h"
#include "platform/dataprotection.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Nested(3) gives "[[[]]]", sound JSON that is merely deep. It is used as a member's value, so at
// least one level is needed.
std::string Nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// --- settings.json that is no usable file ---

struct OddSettingsCase {
    const char* name;
    std::function<void(const SettingsTest&, const fs::path&)> make;
};

// gtest finds this overload through the type's namespace and prints the row's name in its
// messages; without it the row would appear as raw bytes.
void PrintTo(const OddSettingsCase& row, std::ostream* out) {
    *out << row.name;
}

class OddSettingsFileTest : public SettingsTest, public testing::WithParamInterface<OddSettingsCase> {};

// A FIFO without a writer blocks whoever opens it for reading, and /dev/zero never ends, so a
// plain read of either would hang the start. Setting the thing aside as "settings.json.bad" also
// frees the name for the save that follows.
TEST_P(OddSettingsFileTest, IsSetAsideWithoutHangingAndTheBuiltInValuesApply) {
    const test::ScopedLogCapture capture;
    // The row's function runs before any store exists, and neither mkfifo nor a symlink creates
    // the folder it is to lie in.
    fs::create_directories(Data());
    GetParam().make(*this, Data() / "settings.json");
    SettingsStore settings(Locations());
    EXPECT_EQ(settings.DamagedSettingsBackup(), Data() / "settings.json.bad");
    EXPECT_EQ(settings.Common().Language(), "en-us");
    EXPECT_TRUE(settings.Calendars().empty());
    settings.SaveSettings();
    EXPECT_TRUE(SettingsStore(Locations()).Document().has_value()) << "the next start reads the new file";
}

const OddSettingsCase kOddSettings[] = {
    {"Fifo", [](const SettingsTest&, const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    {"LinkToDevZero", [](const SettingsTest&, const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    {"Folder", [](const SettingsTest&, const fs::path& file) { fs::create_directories(file / "inside"); }},
    // Cannot be opened at all, by root neither.
    {"LinkToItself", [](const SettingsTest&, const fs::path& file) { fs::create_symlink(file, file); }},
    {"TooLarge",
     [](const SettingsTest& test, const fs::path&) {
         // 17 << 20 is 17 * 1048576 = 17825792 bytes of padding. The JSON itself is sound, so the
         // size alone makes the file unusable.
         test.WriteSettings(R"({"controlsettings":{},"calendars":[],"pad":")" + std::string(17 << 20, 'x') + "\"}");
     }},
    {"NestedTooDeeply",
     [](const SettingsTest& test, const fs::path&) {
         test.WriteSettings(R"({"controlsettings":{},"calendars":[],"deep":)" + Nested(100000) + "}");
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, OddSettingsFileTest, testing::ValuesIn(kOddSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// The enclosing object adds one level, so 251 are read here. The rows with 100000 levels in the
// settings and 300 in a locale file are refused.
TEST_F(SettingsTest, NestingWithinTheBoundIsRead) {
    WriteSettings(R"({"controlsettings":{"FirstDay":1},"calendars":[],"deep":)" + Nested(250) + "}");
    const SettingsStore settings(Locations());
    EXPECT_FALSE(settings.DamagedSettingsBackup().has_value());
    EXPECT_EQ(settings.Common().FirstDay(), 1);
}

// --- Locale files that are no usable file ---

struct OddLocaleCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Only the dangling link sets this to false: its target does not exist, so it counts as a
    // missing file.
    bool told = true; // the user is told that the file could not be read (a missing file is only logged)
};

void PrintTo(const OddLocaleCase& row, std::ostream* out) {
    *out << row.name;
}

class OddLocaleFileTest : public SettingsTest, public testing::WithParamInterface<OddLocaleCase> {
protected:
    fs::path OddFile() const { return Data() / "locale" / "locale_de-de.json"; }
};

TEST_P(OddLocaleFileTest, IsSkippedWithALogLine) {
    const test::ScopedLogCapture capture;
    // Has to come before the odd file is made: this write also brings the locale folder into
    // being, which mkfifo and symlinks need. It gives the scan one good file to find as well.
    Home().Write("data/locale/locale_ru-ru.json", R"({"id":"ru-ru","translate":{"mnuExit":"Выход"}})");
    GetParam().make(OddFile());
    SettingsStore settings(Locations());
    settings.ScanLanguages();
    // Only Russian is listed, as no Translations has been made yet to write the English file.
    ASSERT_EQ(settings.Languages().size(), 1u);
    EXPECT_EQ(settings.Languages()[0].id, "ru-ru");
    EXPECT_THAT(capture.Log().TextsAt("warning"), testing::Contains(HasSubstr(OddFile().string())));
    // Without this, the line logged by the scan would satisfy the last check, which is meant for
    // loading.
    capture.Log().Clear();

    // Chosen as the language, it leaves the texts as they were.
    settings.Common().SetLanguage("de-de");
    Translations localization(settings);
    EXPECT_EQ(localization.Texts().mnuExit, "Exit");
    EXPECT_EQ(localization.TakeUnreadableLocaleNotice(),
              GetParam().told ? std::optional<fs::path>(OddFile()) : std::nullopt);
    EXPECT_EQ(localization.TakeUnreadableLocaleNotice(), std::nullopt) << "told once";
    EXPECT_THAT(capture.Log().Lines(),
                testing::Contains(testing::Field(&test::LogLine::text, HasSubstr(OddFile().string()))));
}

const OddLocaleCase kOddLocales[] = {
    {"Fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    {"LinkToDevZero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    {"DanglingLink", [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone.json", file); }, false},
    {"Unreadable",
     [](const fs::path& file) {
         // A link to itself cannot be opened, by root neither.
         fs::create_symlink(file, file);
     }},
    {"NestedTooDeeply",
     [](const fs::path& file) { WriteFileAtomically(file, R"({"id":"de-de","x":)" + Nested(300) + "}"); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, OddLocaleFileTest, testing::ValuesIn(kOddLocales),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Secrets that cannot be deciphered ---

constexpr const char* kToken = "1//0g-refresh-token";
constexpr const char* kClientSecret = "GOCSPX-client-secret";

struct SecretCase {
    const char* name;
    std::function<void(const SettingsTest&)> spoil; // after the file was saved with a usable key
    bool signinNeeded;
    bool keyFileNotice;   // the user is told about the key file
    bool altered = false; // the values themselves were changed, so no key reads them
};

void PrintTo(const SecretCase& row, std::ostream* out) {
    *out << row.name;
}

class SecretTest : public SettingsTest, public testing::WithParamInterface<SecretCase> {
protected:
    // The order matters: the calendar without secrets has index 0 and the Google one index 1,
    // which StoredCalendar, the test and the row functions rely on. Once this returns, the key
    // file holds the key that the secrets were saved under.
    void SaveGoogleCalendar() const {
        SettingsStore settings(Locations());
        settings.Calendars().push_back(std::make_unique<CalendarEntry>());
        auto calendar = std::make_unique<CalendarEntry>();
        calendar->type = CalendarType::Google;
        calendar->calendarid = "family@group.calendar.google.com";
        calendar->refreshcode = kToken;
        calendar->clientid = "own-client";
        calendar->clientsecret = kClientSecret;
        settings.Calendars().push_back(std::move(calendar));
        settings.SaveSettings();
    }
    Json StoredCalendar() const { return Json::parse(ReadSettings())["calendars"][1]; }
};

TEST_P(SecretTest, AnUndecipherableSecretIsNeverUsedAndIsWrittenBackAsRead) {
    const test::ScopedLogCapture capture;
    SaveGoogleCalendar();
    // Taken before the row spoils anything, as some rows delete or replace the key; it is put back
    // at the end.
    const std::string key = ReadFile(KeyFile());
    GetParam().spoil(*this);
    // Taken after the spoiling: altered values, too, must be written back just as they were found.
    const Json stored = StoredCalendar();
    // Empty stands for a key file that is gone; the check that it was not replaced is then
    // skipped.
    const std::string keyBefore = fs::exists(KeyFile()) ? ReadFile(KeyFile()) : std::string();

    SettingsStore settings(Locations());
    ASSERT_EQ(settings.Calendars().size(), 2u);
    const CalendarEntry& local = *settings.Calendars()[0];
    const CalendarEntry& google = *settings.Calendars()[1];
    EXPECT_FALSE(local.signinneeded) << "a calendar without secrets needs no key";
    EXPECT_EQ(google.signinneeded, GetParam().signinNeeded);
    if (GetParam().signinNeeded) {
        EXPECT_EQ(google.refreshcode, "") << "what cannot be deciphered is never sent as a token";
        EXPECT_EQ(google.clientsecret, "");
        EXPECT_FALSE(capture.Log().TextsAt("warning").empty());
    } else {
        // Holds for the row with plain secrets as well: a value that was never protected is taken
        // as it is.
        EXPECT_EQ(google.refreshcode, kToken);
        EXPECT_EQ(google.clientsecret, kClientSecret);
    }
    // A key that is missing or merely the wrong one asks for a new sign-in without this notice; a
    // wrong size or open permissions bring it.
    EXPECT_EQ(settings.TakeKeyFileNotice().has_value(), GetParam().keyFileNotice);
    EXPECT_EQ(settings.TakeKeyFileNotice(), std::nullopt) << "the user is told once";

    // An unrelated change: saving it must not cost the user the secrets that could not be read.
    settings.Common().SetFirstDay(1);
    settings.SaveSettings();
    const Json saved = StoredCalendar();
    if (GetParam().signinNeeded) {
        EXPECT_EQ(saved["refreshcode"], stored["refreshcode"]) << "kept exactly as read";
        EXPECT_EQ(saved["clientsecret"], stored["clientsecret"]);
    } else {
        EXPECT_TRUE(DataProtection::LooksProtected(saved["refreshcode"]));
        EXPECT_TRUE(DataProtection::LooksProtected(saved["clientsecret"]));
    }
    EXPECT_EQ(ReadSettings().find(kToken), std::string::npos);
    EXPECT_EQ(ReadSettings().find(kClientSecret), std::string::npos);
    if (!keyBefore.empty()) {
        EXPECT_EQ(ReadFile(KeyFile()), keyBefore) << "a key file is never replaced";
    }

    if (GetParam().altered) {
        return;
    }
    // With the right key back in place, the kept secrets read again.
    fs::remove(KeyFile());
    // Removing first works for the deleted key too, as fs::remove reports a missing file by its
    // result and does not throw. A new file also sheds the read permission that one row added.
    ASSERT_TRUE(CreateFileAtomically(KeyFile(), key));
    const SettingsStore restored(Locations());
    EXPECT_FALSE(restored.Calendars()[1]->signinneeded);
    EXPECT_EQ(restored.Calendars()[1]->refreshcode, kToken);
    EXPECT_EQ(restored.Calendars()[1]->clientsecret, kClientSecret);
}

void ReplaceKey(const SettingsTest& test, const std::string& content) {
    fs::remove(test.KeyFile());
    ASSERT_TRUE(CreateFileAtomically(test.KeyFile(), content));
}

// Stores the secrets as plain text: the next start uses them as they are, and its save protects
// them.
void PlainSecretsInTheFile(const SettingsTest& test) {
    Json document = Json::parse(test.ReadSettings());
    document["calendars"][1]["refreshcode"] = kToken;
    document["calendars"][1]["clientsecret"] = kClientSecret;
    test.WriteSettings(document.dump(2));
}

// The flags after the function are the sign-in, the key file notice and, where given, the altered
// values. 32 bytes of 'k' are a key of the right size that does not fit, so only the sign-in is
// asked for; 31 bytes are no usable key, so the notice comes too.
const SecretCase kSecretCases[] = {
    {"KeyUsable", [](const SettingsTest&) {}, false, false},
    {"PlainSecretsAreProtectedBySaving", PlainSecretsInTheFile, false, false},
    {"KeyDeleted", [](const SettingsTest& test) { fs::remove(test.KeyFile()); }, true, false},
    {"KeyReplaced", [](const SettingsTest& test) { ReplaceKey(test, std::string(32, 'k')); }, true, false},
    {"KeyOfTheWrongSize", [](const SettingsTest& test) { ReplaceKey(test, std::string(31, 'k')); }, true, true},
    {"KeyReadableByOthers",
     [](const SettingsTest& test) { fs::permissions(test.KeyFile(), fs::perms::others_read, fs::perm_options::add); },
     true, true},
    {"SecretsAltered",
     [](const SettingsTest& test) {
         Json document = Json::parse(test.ReadSettings());
         for (const char* member : {"refreshcode", "clientsecret"}) {
             std::string value = document["calendars"][1][member];
             // Puts 'B' for 'A' and 'A' for anything else, so the character at index 10 really
             // changes whatever it was. The stored value must be longer than 10 characters.
             value[10] = value[10] == 'A' ? 'B' : 'A';
             document["calendars"][1][member] = value;
         }
         test.WriteSettings(document.dump(2));
     },
     true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, SecretTest, testing::ValuesIn(kSecretCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ANewTokenIsNotProtectedUnderAKeyFileThatIsUnusable) {
    Home().Write("keys/secret.key", "too short");
    // Closes the permissions, so that the length of 9 bytes is the only thing wrong with the key
    // file.
    chmod(KeyFile().c_str(), 0600);
    WriteSettings(R"({"controlsettings":{},"calendars":[]})");
    SettingsStore settings(Locations());
    auto calendar = std::make_unique<CalendarEntry>();
    calendar->refreshcode = kToken;
    settings.Calendars().push_back(std::move(calendar));
    // The token can be neither protected nor written plainly, so the save throws, and it must do
    // so before settings.json is touched. The message has to name the key file.
    EXPECT_THAT([&] { settings.SaveSettings(); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr(KeyFile().string())));
    EXPECT_EQ(ReadFile(KeyFile()), "too short");
    EXPECT_EQ(ReadSettings(), R"({"controlsettings":{},"calendars":[]})") << "the file stays as it was";
}

} // namespace
} // namespace pellmara
