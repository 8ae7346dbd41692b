// Renders the options window and the add-calendar wizard in English and Russian to PNG files, for review:
//   settings_ui_shots <output folder>
// Runs on a temporary data folder with the shipped locale files and two calendars, one of them needing a sign-in.

#include "fakes/qt/window_shot.h"
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "providers/caldav/ui/caldavcalendarpage.h"
#include "providers/google/ui/googlecalendarpage.h"
#include "providers/ics/ui/icscalendarpage.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"
#include "settings/ui/addcalendarwizard.h"
#include "settings/ui/settingsdialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <iostream>
#include <memory>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// Walks one options window and four wizards through scripted clicks and saves a picture after each
// state of interest. The service callbacks below answer inside the call that asks them, so no
// network, browser or waiting is involved between a click and its picture.
void RenderLanguage(const std::string& code, const std::string& suffix, const fs::path& output) {
    const test::TempDir home("pellmara-shots");
    for (const char* language : {"en-us", "ru-ru"}) {
        const std::string name = std::string("locale_") + language + ".json";
        home.Write("data/locale/" + name, ReadFile(fs::path(PELLMARA_SEED_DATA_DIR) / "locale" / name));
    }
    // The language code is spliced between two raw strings, giving for example "Language":"en-us".
    // The list order matters further down: row 0 is Work, row 1 Family and row 2 the iCalendar
    // file Holidays.
    home.Write("data/settings.json",
               R"({"controlsettings":{"FirstDay":0,"StartWithOS":true,"Language":")" + code +
                   R"(","Transparency":80},"calendars":[)"
                   R"({"type":"google","calendarid":"me@example.com","calendarname":"Work",)"
                   R"("account":"me@example.com"},)"
                   R"({"type":"google","calendarid":"family@group","calendarname":"Family","color":"#3F51B5"},)"
                   R"({"type":"ical","calendarid":"ical-1","calendarname":"Holidays",)"
                   R"("source":"/tmp/holidays.ics","defaultreminder":15}]})");
    SettingsStore settings({home.Path() / "data", home.Path() / "seed", "/usr/bin/pellmara", home.Path() / "autostart",
                            home.Path() / "key"});
    Translations localization(settings);
    // Set on the loaded record of Family before the dialog is built, so its row is drawn as one
    // that needs a sign-in.
    settings.Calendars()[1]->signinneeded = true;

    GooglePageServices services;
    // Calls done before it returns and hands back a null session, since nothing is left running
    // that could be cancelled or take a code.
    services.StartSignIn = [](const OAuthClient&, const UrlOpener&, GoogleSignIn::DoneHandler done) {
        SignInResult result;
        result.Account = "me@example.com";
        result.Access.RefreshToken = "r";
        result.Calendars = {{"me@example.com", "me@example.com", true},
                            {"family@group", "Family", false},
                            {"de.german#holiday@group.v.calendar.google.com", "Holidays in Germany", false}};
        done(result);
        return std::unique_ptr<SignInSession>();
    };
    services.OpenUrl = [](const std::string&) { return true; };
    services.BuildClient = [] { return OAuthClient{"build.apps.googleusercontent.com", "s", {}, {}}; };

    IcsPageServices icsServices;
    icsServices.StartCheck = [](const std::string&, ReceiverToken, std::function<void(const IcsCheck&)> done) {
        // The answer does not depend on the address, so a difference between the webcal and the
        // http picture comes from the page and not from the check.
        done({IcsCheck::Fault::None, 128, "Holidays in Germany", "example.org", ""});
    };
    CalendarPages pages;
    RegisterGooglePage(pages, services);
    RegisterIcsPage(pages, icsServices);
    // The calendars of a Nextcloud account; a user named "wrong" is refused.
    RegisterCalDavPage(pages, [](const std::string& serverUrl, const DavCredentials& credentials, ReceiverToken,
                                 std::function<void(const CalDavDiscovery&)> done) {
        CalDavDiscovery discovery;
        if (credentials.User == "wrong") {
            // A refusal arrives through the same done call as a success, with Failure set and the
            // list of calendars left empty.
            discovery.Failure = CalDavFailure{CalDavStep::Principal, CalDavProblem::WrongPassword, 401, {}, {}};
        } else {
            discovery.Calendars = {{serverUrl + "/calendars/anna/personal/", "Personal", "#0082C9"},
                                   {serverUrl + "/calendars/anna/work/", "Work", "#E9322D"},
                                   {serverUrl + "/calendars/anna/birthdays/", "Contact birthdays", "#FFC107"}};
        }
        done(discovery);
    });

    SettingsDialog form(settings, localization, pages);
    // What the core would tell of the calendars: one synced, one offline.
    form.SyncState = [&localization](const CalendarEntry& calendar) {
        // The texts are fetched anew at each call, so the answer is in the language in force then.
        // Work gets a sync time and any other calendar the offline text.
        const LocaleTexts& texts = localization.Texts();
        return calendar.calendarname == "Work" ? FormatText(texts.calendarSyncedAt, "09:41") : texts.syncOffline;
    };
    form.ShowSettings();
    test::SaveWindowShot(form, output / ("settings-general-" + suffix + ".png"));
    form.findChild<QListWidget*>("vtSettings")->setCurrentRow(1);
    // Row 1 is Family, the calendar marked as needing a sign-in; row 2, selected after this
    // picture, is the iCalendar file with its 15 minute reminder.
    form.findChild<QListWidget*>("vtCalendarList")->setCurrentRow(1);
    test::SaveWindowShot(form, output / ("settings-calendars-" + suffix + ".png"));
    form.findChild<QListWidget*>("vtCalendarList")->setCurrentRow(2);
    test::SaveWindowShot(form, output / ("settings-calendars-ical-" + suffix + ".png"));

    // The wizards work on this empty list and not on the calendars of the settings, so the open
    // dialog is not affected by them.
    CalendarEntries calendars;
    AddCalendarWizard wizard(localization, pages, calendars);
    wizard.StartAdding();
    wizard.show();
    test::SaveWindowShot(wizard, output / ("wizard-kind-" + suffix + ".png"));
    // No kind is picked first, so Next follows the one already selected, which is Google. The
    // wizards for the other kinds check their radio button before this step.
    wizard.findChild<QPushButton*>("btnNext")->click();
    test::SaveWindowShot(wizard, output / ("wizard-google-before-" + suffix + ".png"));
    wizard.findChild<QToolButton*>("btnSignInTrouble")->click();
    test::SaveWindowShot(wizard, output / ("wizard-google-trouble-" + suffix + ".png"));
    wizard.findChild<QToolButton*>("btnSignInTrouble")->click();
    // The sign-in is answered within this click, so the next picture already has the account and
    // its three calendars.
    wizard.findChild<QPushButton*>("btnOpenURL")->click();
    test::SaveWindowShot(wizard, output / ("wizard-google-" + suffix + ".png"));
    wizard.reject();

    AddCalendarWizard ical(localization, pages, calendars);
    ical.StartAdding();
    ical.show();
    ical.findChild<QRadioButton*>("localCalendar")->setChecked(true);
    ical.findChild<QPushButton*>("btnNext")->click();
    test::SaveWindowShot(ical, output / ("wizard-ical-before-" + suffix + ".png"));
    ical.findChild<QLineEdit*>("edSource")->setText("webcal://example.org/holidays/germany.ics");
    ical.findChild<QPushButton*>("btnCheck")->click();
    test::SaveWindowShot(ical, output / ("wizard-ical-" + suffix + ".png"));
    // Checked a second time on the same page with a plain http address, after the webcal one has
    // passed, to picture how the page treats an unencrypted source.
    ical.findChild<QLineEdit*>("edSource")->setText("http://example.org/holidays/germany.ics");
    ical.findChild<QPushButton*>("btnCheck")->click();
    test::SaveWindowShot(ical, output / ("wizard-ical-http-" + suffix + ".png"));
    ical.reject();

    AddCalendarWizard caldav(localization, pages, calendars);
    caldav.StartAdding();
    caldav.show();
    caldav.findChild<QRadioButton*>("calDavCalendar")->setChecked(true);
    caldav.findChild<QPushButton*>("btnNext")->click();
    test::SaveWindowShot(caldav, output / ("wizard-caldav-before-" + suffix + ".png"));
    caldav.findChild<QLineEdit*>("edServer")->setText("cloud.example.org/remote.php/dav");
    // This name leads to the refusal in the callback above. Afterwards only the user is typed anew
    // as "anna", so the last picture also shows the page recovering from an error.
    caldav.findChild<QLineEdit*>("edUser")->setText("wrong");
    caldav.findChild<QLineEdit*>("edPassword")->setText("xxxx-xxxx-xxxx");
    caldav.findChild<QPushButton*>("btnFindCalendars")->click();
    test::SaveWindowShot(caldav, output / ("wizard-caldav-error-" + suffix + ".png"));
    caldav.findChild<QLineEdit*>("edUser")->setText("anna");
    caldav.findChild<QPushButton*>("btnFindCalendars")->click();
    test::SaveWindowShot(caldav, output / ("wizard-caldav-" + suffix + ".png"));
    caldav.reject();

    CalendarPages noClientPages;
    // The last two services stay empty, so there is neither a client of the build nor a file
    // chooser, and the page is pictured in its state without a built-in client.
    RegisterGooglePage(noClientPages, {services.StartSignIn, services.OpenUrl, {}, {}});
    AddCalendarWizard noClient(localization, noClientPages, calendars);
    noClient.StartAdding();
    noClient.show();
    noClient.findChild<QPushButton*>("btnNext")->click();
    test::SaveWindowShot(noClient, output / ("wizard-google-own-client-" + suffix + ".png"));
    form.reject();
}

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    // Counted before QApplication is made, because that removes the options it knows from argc;
    // the folder must therefore be the only argument. The exit code is 2 for wrong usage and 1 for
    // an exception, which also skips the remaining pictures.
    if (argc != 2) {
        std::cerr << "usage: settings_ui_shots <output folder>\n";
        return 2;
    }
    // Made once for both languages, since a process can have only one application object at a time
    // and widgets need it to exist.
    QApplication application(argc, argv);
    try {
        pellmara::RenderLanguage("en-us", "en", argv[1]);
        pellmara::RenderLanguage("ru-ru", "ru", argv[1]);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
