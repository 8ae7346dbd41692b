#pragma once
// The GUI side of the core: the skin, the calendar window and the tray, wired to the core's handlers.

#include "app/qttranslations.h"
#include "app/trayicon.h"
#include "core/appcontroller.h"
#include "notify/desktopnotifications.h"
#include "notify/eventdetailswindows.h"
#include "notify/reminderpopups.h"
#include "notify/remindersound.h"
#include "platform/soundplayer.h"
#include "settings/ui/settingsdialog.h"
#include "update/ui/aboutdialog.h"
#include "update/ui/updatedialog.h"
#include "view/calendarwindow.h"
#include "view/skin.h"

#include <functional>
#include <memory>
#include <string>

namespace pellmara {

// Google Calendar's web page for a new all-day event on that day.
std::string NewGoogleEventUrl(std::uint16_t year, std::uint16_t month, std::uint8_t day);

// What the windows need from the desktop; tests replace both.
struct DesktopServices {
    // Tells the user something once, without holding up the program.
    std::function<void(const std::string& text)> ShowMessage;
    std::function<bool()> NotificationAreaAvailable;

    // Opens an address in the browser; false when nothing could be started.
    std::function<bool(const std::string& url)> OpenUrl;

    static DesktopServices Default();
};

// Where the update dialog looks for updates, and whether it looks at start-up; tests replace both.
struct UpdateSettings {
    UpdateSource Source = UpdateSource::FromBuild();
    bool CheckAtStart = true;
};

class QtFrontend final : public Frontend {
public:
    // Loads the skin, makes the calendar window and the tray, and tells the user when the settings file was set
    // aside or there is no notification area (the calendar is then shown at once).
    // pages are the add-calendar wizard's, one per kind of calendar. The update dialog checks silently for a newer
    // version at once when update.CheckAtStart is set.
    QtFrontend(AppController& core, DesktopServices desktop, CalendarPages pages, UpdateSettings update);
    ~QtFrontend() override;

    MonthGrid& Grid() override { return CalendarForm->Grid(); }
    void EventsChanged() override;
    void ShowCalendar() override;
    void ShowNotification(const ReminderNotice& notice) override;
    void ShowEventDetails(const std::string& calendarName, const EventDetails& event) override;
    void ApplyAppearance(std::uint8_t alpha) override;
    void TranslateMenus() override;
    void TerminateApplication() override;
    // A tray balloon, or a message where there is no notification area.
    void SignInNeeded(const std::string& calendarName) override;
    void SetTrayStatus(const std::vector<std::string>& lines) override;
    void ShowUpdateNotice(const std::string& title, const std::string& text, bool warning) override;
    void SetUpdateItemVisible(bool visible) override;

    // A click on the tray icon: hides the calendar when it is open (or the click has just closed it), else opens it
    // next to the icon.
    void TrayIconClick(QRect iconGeometry);
    // A tray menu item was chosen.
    void MenuClick(const QAction& item);
    // Opens the options window (made on first use), or brings it to the front when it is open.
    void ShowSettings();

    std::unique_ptr<Skin> SkinManager;
    std::unique_ptr<CalendarWindow> CalendarForm;
    std::unique_ptr<TrayIcon> Tray;
    std::unique_ptr<ReminderPopups> Notification;
    // Reminders go there while the option says so; what it cannot deliver becomes a popup.
    std::unique_ptr<DesktopNotifications> DesktopNotices;
    std::unique_ptr<SoundPlayer> Sound;
    std::unique_ptr<ReminderSound> ReminderChime;
    std::unique_ptr<EventDetailsWindows> EventWindows;
    std::unique_ptr<SettingsDialog> SettingsForm;
    std::unique_ptr<UpdateDialog> UpdateForm;
    std::unique_ptr<AboutDialog> AboutForm;

private:
    void TellAboutDamagedFiles();
    // The files the user changed that could not take this version's new members, in one tray message.
    void TellAboutUnmergedFiles();
    // The data folder's skin, or the shipped one (told) when it cannot be read.
    std::unique_ptr<Skin> LoadSkin();
    void MakeReminderOutlets();
    void MakeUpdateWindows(UpdateSettings update);
    // A tray balloon, or a message where there is no notification area.
    void Announce(const std::string& title, const std::string& text, QSystemTrayIcon::MessageIcon kind);
    // Offers a new event in the calendar's menu while a Google calendar is configured, and the ways to add a calendar
    // (the wizard, the sample) while there is none.
    void UpdateCalendarOffers();
    // Adds the sample calendar and lets the providers follow, as the options window's OK does; a failed save is told.
    void AddSample();

    // The add-calendar wizard's pages, one per kind of calendar; the options window keeps a reference.
    const CalendarPages pages_;
    AppController& core_;
    DesktopServices desktop_;
    QtTranslations qtTranslations_;
};

} // namespace pellmara
