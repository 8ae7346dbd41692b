// Puts a reminder on the screen for review, in the language given, until it is ended:
//   reminder_shots popup|digest|desktop en-us|ru-ru
// popup: the program's own popup, the occurrence ten minutes ahead, printing where its Snooze button is ("snooze x
// y") for a click and its Open button ("open x y"), which shows the event's details under the calendar's name; digest:
// a popup of missed reminders, printing where its Open button is ("open x y"), whose menu prints the event chosen
// ("opened <title>"); desktop: the same reminder sent to the session bus's notification server. Run on a private X
// display; take the picture from there.

#include "fakes/temp_dir.h"
#include "model/jsonevent.h"
#include "notify/desktopnotifications.h"
#include "notify/eventdetailswindows.h"
#include "notify/reminderpopups.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"
#include "view/skin.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: reminder_shots popup|digest|desktop <language>\n";
        return 2;
    }
    QApplication application(argc, argv);
    const std::string mode = argv[1];
    const std::string language = argv[2];
    const pellmara::test::TempDir home("pellmara-reminder-shots");
    for (const char* code : {"en-us", "ru-ru"}) {
        const std::string name = std::string("locale_") + code + ".json";
        home.Write("data/locale/" + name, pellmara::ReadFile(fs::path(PELLMARA_SEED_LOCALE_DIR) / name));
    }
    home.Write("data/settings.json", R"({"controlsettings":{"Language":")" + language + R"("},"calendars":[]})");
    pellmara::SettingsStore settings({home.Path() / "data", home.Path() / "seed", "/usr/bin/pellmara",
                                      home.Path() / "autostart", home.Path() / "key"});
    pellmara::Translations localization(settings);
    const pellmara::TDateTime start = pellmara::SystemClock().Now() + 10 * pellmara::kOneMinute;
    // The event as a provider reads it from its text.
    const pellmara::EventDetails event = pellmara::DetailsOf(pellmara::JsonEvent(std::string(
        language == "ru-ru" ? R"({"summary": "Планёрка", "description": "Переговорная 4, повестка в письме"})"
                            : R"({"summary": "Team meeting", "description": "Room 4, the agenda is in the mail"})")));

    const pellmara::Skin skin(PELLMARA_DEFAULT_SKIN, qGuiApp->devicePixelRatio());
    pellmara::ReminderPopups popups(skin, localization, [](QSize size) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QPoint(screen.width() - size.width() - 16, screen.height() - size.height() - 200);
    });
    pellmara::EventDetailsWindows details(localization);
    pellmara::DesktopNotifications desktop(localization, QDBusConnection::sessionBus());
    if (mode == "desktop") {
        desktop.OnShown = [] { std::cout << "notification shown\n" << std::flush; };
        desktop.OnUndelivered = [](pellmara::TDateTime, const pellmara::EventDetails&, const std::string&) {
            std::cerr << "no notification server\n";
            QCoreApplication::exit(1);
        };
        desktop.Show(start, event);
    } else if (mode == "digest") {
        const std::vector<std::string> titles =
            language == "ru-ru" ? std::vector<std::string>{"Планёрка", "Обзор кода", "Обед с командой", "Ретро"}
                                : std::vector<std::string>{"Stand-up", "Code review", "Team lunch", "Retrospective"};
        std::vector<pellmara::ListedEvent> listed;
        std::string description;
        for (const std::string& title : titles) {
            listed.push_back({title, [title] { std::cout << "opened " << title << "\n" << std::flush; }});
            description += (description.empty() ? "" : ", ") + title;
        }
        pellmara::EventDetails digest;
        digest.Title = localization.CountText(localization.Texts().Plurals.remindersMissed, 4);
        digest.Description = description;
        popups.Show(start, digest, std::nullopt, {}, std::move(listed));
        const QPushButton& open = popups.Popups()[0]->OpenButton();
        const QPoint centre = popups.Popups()[0]->Bounds().topLeft() + open.geometry().center();
        std::cout << "open " << centre.x() << " " << centre.y() << "\n" << std::flush;
    } else {
        popups.OnOpenEvent = [&details](const std::string& calendarName, const pellmara::EventDetails& shown) {
            details.Show(calendarName, shown);
        };
        popups.Show(start, event, std::nullopt, "shot", {}, language == "ru-ru" ? "Работа" : "Work");
        // Where to click for the snooze menu and for the details, in screen coordinates.
        for (const auto& [name, button] : {std::pair{"snooze", &popups.Popups()[0]->SnoozeButton()},
                                           std::pair{"open", &popups.Popups()[0]->OpenButton()}}) {
            const QPoint centre = popups.Popups()[0]->Bounds().topLeft() + button->geometry().center();
            std::cout << name << " " << centre.x() << " " << centre.y() << "\n" << std::flush;
        }
    }
    return QApplication::exec();
}
