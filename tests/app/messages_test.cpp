// Every message of a failure the user can meet, in both shipped languages: it names the kind of failure and the
// object, and a Russian message holds no Latin letters but in the names it was given.
#include "app/qttranslations.h"
#include "fakes/shipped_language.h"
#include "providers/ics/icscheck.h"
#include "settings/translations.h"
#include "update/ui/updateerrortext.h"

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace pellmara {
namespace {

// The shipped texts of one language.
class Language : public test::ShippedLanguage {
public:
    explicit Language(const std::string& code)
        : ShippedLanguage(code, PELLMARA_SOURCE_DATA) {}
};

// One message, held as a function and not as a text because the same row is built twice, once from
// the English and once from the Russian translations.
struct MessageCase {
    const char* name;
    std::function<std::string(const Translations&)> message;
    std::vector<std::string> names; // what the message is to name, kept as given in every language
};

void PrintTo(const MessageCase& row, std::ostream* out) {
    *out << row.name;
}

const std::string kFolder = "/home/me/.config/pellmara";
const std::string kHost = "updates.example.org";

// Takes a pointer to a member of LocaleTexts, so the row can pick its text from either language
// when it runs. Without names the text is used as it stands; otherwise names[0] alone is filled
// in, while the test looks for every entry, so a row should give one name at most.
MessageCase Text(const char* name, std::string LocaleTexts::*text, std::vector<std::string> names = {}) {
    // The lambda copies text and names, because the table is built before the tests run and
    // outlives this call.
    return {name,
            [text, names](const Translations& localization) {
                return names.empty() ? localization.Texts().*text : FormatText(localization.Texts().*text, names[0]);
            },
            names};
}

MessageCase Calendar(const char* name, IcsCheck::Fault fault, const std::string& object) {
    return {name,
            [fault, object](const Translations& localization) {
                // The English detail is handed over with the fault on purpose: if it got into the
                // Russian message, its Latin letters would fail the test.
                return IcsCheckText(localization, {fault, 0, "", object, "cannot open: No such file or directory"});
            },
            {object}};
}

// Detail and host are passed for every failure; namesHost decides only whether the host is
// expected. Where it is false, a host in the Russian text fails too, as its Latin letters are not
// erased.
MessageCase Update(const char* name, UpdateFailure failure, bool namesHost) {
    return {name,
            [failure](const Translations& localization) {
                return UpdateErrorText(localization, {failure, "HTTP 503 Service Unavailable", kHost});
            },
            namesHost ? std::vector<std::string>{kHost} : std::vector<std::string>{}};
}

// The number itself has to appear in the text. The counts 1, 3 and 25 in the table call for the
// three Russian plural forms: one, few and many.
MessageCase Count(const char* name, PluralText PluralTexts::*text, int count) {
    return {name,
            [text, count](const Translations& localization) {
                return localization.CountText(localization.Texts().Plurals.*text, count);
            },
            {std::to_string(count)}};
}

const MessageCase kMessages[] = {
    Calendar("CalendarFileUnreadable", IcsCheck::Fault::FileUnreadable, "Holidays.ics"),
    Calendar("CalendarDownloadFailed", IcsCheck::Fault::DownloadFailed, "calendar.example.org"),
    Calendar("NoCalendarInTheFile", IcsCheck::Fault::NotICalendar, "notes.ics"),
    Text("ClientFileUnreadable", &LocaleTexts::fileUnreadable, {"client_secret.json"}),
    Text("NotAClientFile", &LocaleTexts::clientFileInvalid, {"web.json"}),
    Text("SignInCannotStart", &LocaleTexts::signInStartFailed),
    Text("SettingsNotSaved", &LocaleTexts::saveSettingsFailed, {kFolder}),
    Text("StartFailed", &LocaleTexts::startFailed),
    Text("HandlerFailed", &LocaleTexts::actionFailed),
    Text("DamagedSettings", &LocaleTexts::damagedSettings, {kFolder + "/settings.json.bad"}),
    Text("KeyFileUnusable", &LocaleTexts::keyFileUnusable, {kFolder + "/secret.key"}),
    Text("LocaleUnreadable", &LocaleTexts::localeUnreadable, {kFolder + "/locale/locale_ru-ru.json"}),
    Text("SkinUnreadable", &LocaleTexts::skinUnreadable, {kFolder + "/skin/moSkin/skin.json"}),
    Text("KeptFileNotUpdated", &LocaleTexts::keptFileNotUpdated, {kFolder + "/skin/moSkin/skin.json"}),
    Text("KeptFileNotUpdatedTitle", &LocaleTexts::keptFileNotUpdatedTitle),
    Update("UpdatesOff", UpdateFailure::UpdatesOff, false),
    Update("UpdateSiteUnreachable", UpdateFailure::Unreachable, true),
    Update("UpdateSiteError", UpdateFailure::CheckFailed, true),
    Update("UpdateAnswerNotJson", UpdateFailure::NoManifest, true),
    Update("UpdateWithoutVersion", UpdateFailure::NoVersion, true),
    Update("UpdateDownloadFailed", UpdateFailure::DownloadFailed, true),
    Update("UpdateNotUnpacked", UpdateFailure::UnpackFailed, false),
    Update("UpdateWithoutSetup", UpdateFailure::NoSetup, false),
    Update("UpdateWithoutPublisherKey", UpdateFailure::NoPublisherKey, false),
    Update("UpdateNotSigned", UpdateFailure::NoSignature, false),
    Update("UpdateBadSignature", UpdateFailure::BadSignature, false),
    Count("OneMissedReminder", &PluralTexts::remindersMissed, 1),
    Count("FewMoreReminders", &PluralTexts::remindersMore, 3),
    Count("ManyEventsFound", &PluralTexts::icalCheckResult, 25),
};

class UserMessageTest : public testing::TestWithParam<MessageCase> {};

// Checks the names in both texts, then cuts out of the Russian one whatever may be Latin. A Latin
// letter that remains means a text left in English or a technical detail let through.
TEST_P(UserMessageTest, NamesItsObjectInOneLanguage) {
    const MessageCase& row = GetParam();
    const std::string english = row.message(Language("en-us").Texts());
    std::string russian = row.message(Language("ru-ru").Texts());
    EXPECT_NE(russian, english);
    for (const std::string& name : row.names) {
        EXPECT_NE(english.find(name), std::string::npos) << english;
        // An ASSERT and not an EXPECT, because erase at npos would throw std::out_of_range.
        ASSERT_NE(russian.find(name), std::string::npos) << russian;
        // Removes the first occurrence alone, so a message that gave its object twice would fail
        // the Latin check below.
        russian.erase(russian.find(name), name.size());
    }
    // The program's name and Google's are names in every language.
    for (const char* name : {"Pellmara", "Google"}) {
        for (auto at = russian.find(name); at != std::string::npos; at = russian.find(name)) {
            russian.erase(at, std::string_view(name).size());
        }
    }
    // The output on failure builds the message anew, since russian has lost its names by now.
    EXPECT_FALSE(std::regex_search(russian, std::regex("[A-Za-z]"))) << row.message(Language("ru-ru").Texts());
    EXPECT_TRUE(std::regex_search(english, std::regex("[A-Za-z]{3}"))) << english;
}

INSTANTIATE_TEST_SUITE_P(Paths, UserMessageTest, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtTranslationsTest, QtsOwnButtonsFollowTheLanguage) {
    // A lambda, so that Qt is asked afresh after each Load. Going to en-us has to take the Russian
    // texts out again, and the last step shows that they can come back.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(); };
    QtTranslations translations("ru-ru");
    EXPECT_EQ(cancel(), "Отмена");
    translations.Load("en-us");
    EXPECT_EQ(cancel(), "Cancel");
    translations.Load("ru-ru");
    EXPECT_EQ(cancel(), "Отмена");
}

} // namespace
} // namespace pellmara
