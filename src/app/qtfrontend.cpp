/*
 * Builds the windows, the tray icon and the reminder outlets, and carries messages between them
 * and the core. User actions arrive in handlers set here and mostly become calls on the core; the
 * core reaches the windows through the overridden Frontend methods. The skin is loaded before the
 * calendar, the tray and the popups, which are built on a reference to it, and is released after
 * them. The options window is made on first use, so SettingsForm can be null while the other
 * windows exist.
 */
#include "app/qtfrontend.h"

#include "app/program.h"
#include "app/trayapplication.h"
#include "demo/samplecalendar.h"
#include "platform/canberrasoundplayer.h"
#include "platform/log.h"
#include "platform/qt/openurl.h"
#include "view/pictureformat.h"
#include "view/skinjson.h"
#include "view/taskbar.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace pellmara {

// Dates count in days, so adding 1 crosses month and year ends by itself: 31 December 2024 gives
// dates=20241231/20250101.
std::string NewGoogleEventUrl(std::uint16_t year, std::uint16_t month, std::uint8_t day) {
    const TDateTime date = EncodeDate(year, month, day);
    // An all-day event ends, exclusive, on the next day.
    return "https://calendar.google.com/calendar/render?action=TEMPLATE&dates=" + FormatDateTime("yyyymmdd", date) +
           "/" + FormatDateTime("yyyymmdd", date + 1);
}

DesktopServices DesktopServices::Default() {
    return {[](const std::string& text) { pellmara::ShowMessage(text, false); },
            [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, OpenUrlInBrowser};
}

// The order of the steps matters, because later ones use what earlier ones made. An unreadable
// shipped skin throws out of here and ends the start.
QtFrontend::QtFrontend(AppController& core, DesktopServices desktop, CalendarPages pages, UpdateSettings update)
    : pages_(std::move(pages))
    , core_(core)
    , desktop_(std::move(desktop))
    , qtTranslations_(core.Localization().Id()) {
    // These messages need neither skin nor tray, so they are told even when loading the skin then
    // fails.
    TellAboutDamagedFiles();
    SkinManager = LoadSkin();

    CalendarForm =
        std::make_unique<CalendarWindow>(*SkinManager, core.Settings().Common(), core.Localization(), core.Clock());
    // The date arguments are dropped: the core is only told that the selection changed and has the
    // grid itself through Grid().
    CalendarForm->Grid().OnChangeSelectedDate = [this](std::uint16_t, std::uint16_t, std::uint8_t) {
        core_.ChangeSelectedDate();
    };
    CalendarForm->OnShowEvent = [this](const std::string& calendarId, const std::string& eventId,
                                       const std::string& originalStart, std::uint16_t, std::uint16_t,
                                       std::uint8_t) { core_.ShowEventDetails(calendarId, eventId, originalStart); };
    CalendarForm->OnJoinMeeting = [this](const std::string& link) { desktop_.OpenUrl(link); };
    CalendarForm->Grid().SetDate(core.Clock().Now());
    CalendarForm->ApplySkin();
    UpdateCalendarOffers();

    Tray = std::make_unique<TrayIcon>(*SkinManager, core.Localization());
    Tray->OnShowCalendar = [this](QRect iconGeometry) { TrayIconClick(iconGeometry); };
    Tray->OnMenuClick = [this](const QAction& item) { MenuClick(item); };
    // Has to wait for the tray, since Announce shows its balloon there.
    TellAboutUnmergedFiles();

    MakeReminderOutlets();
    MakeUpdateWindows(std::move(update));

    // With the calendar window as context, Qt drops the queued call if that window is destroyed
    // first, so the captured pointer is not used after its time.
    if (!desktop_.NotificationAreaAvailable()) {
        desktop_.ShowMessage(core.Localization().Texts().noNotificationArea);
        // The providers are made after the windows; the calendar opens once the loop runs, with their events.
        QMetaObject::invokeMethod(
            CalendarForm.get(), [this] { core_.ShowCalendar(); }, Qt::QueuedConnection);
    }
}

// The members declared after the windows (pages_, desktop_) would be destroyed before them, so the
// windows are released here while those still exist. Users go before what they use: the desktop
// notices before the popups they fall back to, both before the chime they play, the chime before
// its player, and the skin last.
QtFrontend::~QtFrontend() {
    AboutForm.reset();
    UpdateForm.reset();
    SettingsForm.reset();
    EventWindows.reset();
    DesktopNotices.reset();
    Notification.reset();
    ReminderChime.reset();
    Sound.reset();
    Tray.reset();
    CalendarForm.reset();
    SkinManager.reset();
}

// Makes the popups, the event windows, the chime and the desktop notifications and ties them
// together. Both kinds of reminder outlet exist whatever the option says, because ShowNotification
// chooses between them for each reminder.
void QtFrontend::MakeReminderOutlets() {
    // The handlers below capture this reference by reference, which binds them to the controller
    // itself and not to a local that ends with the function.
    AppController& core = core_;
    // Screen and panel are looked up at each call, so a changed layout counts for the next
    // placement. Without a primary screen the popup's own size at the origin stands in for the
    // bounds.
    Notification = std::make_unique<ReminderPopups>(*SkinManager, core.Localization(), [](QSize size) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect bounds = screen != nullptr ? screen->geometry() : QRect(0, 0, size.width(), size.height());
        return PlaceBesideTaskbar(GetTaskbarPosition(), bounds, size);
    });
    Notification->SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    Notification->Now = [&clock = core.Clock()] { return clock.Now(); };
    // A panel at the top opens the popups under it, so they stack downwards.
    Notification->StackUpward = GetTaskbarPosition().Edge != TaskbarEdge::Top;
    EventWindows = std::make_unique<EventDetailsWindows>(core.Localization());
    EventWindows->OpenUrl = desktop_.OpenUrl;
    // Shared by the popups and the desktop notifications. Unlike ShowEventDetails it leaves the
    // calendar window as it is.
    const auto openEvent = [this](const std::string& calendarName, const EventDetails& event) {
        EventWindows->Show(calendarName, event);
    };
    Notification->OnOpenEvent = openEvent;
    Notification->OnJoinMeeting = [this](const std::string& link) { desktop_.OpenUrl(link); };
    Notification->OnDismissReminder = [&core](const std::string& reminderId) { core.DismissReminder(reminderId); };
    // Times are in days, so the snooze is converted: 10 minutes are 600000 ms, and 600000 /
    // 86400000 adds about 0.0069 of a day. The cast to double keeps the fraction, which a division
    // of whole numbers would lose.
    Notification->OnSnoozeReminder = [&core](const std::string& reminderId, std::chrono::milliseconds time) {
        core.SnoozeReminder(reminderId, core.Clock().Now() + static_cast<double>(time.count()) / kMillisecondsPerDay);
    };

    Sound = std::make_unique<CanberraSoundPlayer>("Pellmara");
    ReminderChime = std::make_unique<ReminderSound>(*Sound, core.Settings().Common());
    // The chime hangs on the outlets' own shown handlers; ShowNotification plays nothing itself.
    Notification->OnReminderShown = [this] { ReminderChime->Play(); };

    DesktopNotices = std::make_unique<DesktopNotifications>(core.Localization(), QDBusConnection::sessionBus());
    DesktopNotices->OnShown = [this] { ReminderChime->Play(); };
    DesktopNotices->OnOpenEvent = openEvent;
    // The handler gets only the start, the event and the calendar name, so the popup that stands
    // in has no display time, reminder id or list of its own.
    DesktopNotices->OnUndelivered = [this](TDateTime occurrenceStart, const EventDetails& event,
                                           const std::string& calendarName) {
        Notification->Show(occurrenceStart, event, std::nullopt, {}, {}, calendarName);
    };
}

// Makes the update and about dialogs, which share one picture. Needs the skin, whose tray image is
// used when pellmara.png in the settings folder gives no picture.
void QtFrontend::MakeUpdateWindows(UpdateSettings update) {
    std::string unread;
    QImage picture = ReadPictureFile((core_.Settings().Folder() / "pellmara.png").string(), unread);
    if (picture.isNull()) {
        picture = SkinManager->TrayImage;
    }
    // Both values are read before update.Source is moved into the Updater below; the about dialog
    // needs them after that.
    const std::string site = update.Source.Site;
    const bool updatesOn = update.Source.UpdatesOn();
    UpdateForm = std::make_unique<UpdateDialog>(
        core_.Localization(), core_.Settings().FileVersion(),
        std::make_unique<Updater>(ProgramMainLoop(), ProgramWorkerThreads(), std::move(update.Source)), picture);
    // Results of a check go to the core first, which can tell the user through ShowUpdateNotice
    // and SetUpdateItemVisible.
    UpdateForm->OnNewVersion = [this](const std::string& path, const std::string& version, const std::string& text) {
        core_.NewVersionFound(path, version, text);
    };
    UpdateForm->OnNoUpdate = [this] { core_.NoNewVersion(); };
    UpdateForm->OnCheckFailed = [this](const std::string& text) { core_.UpdateCheckFailed(text); };
    UpdateForm->OnSetupStarted = [this] { core_.CloseApplication(); };
    AboutForm = std::make_unique<AboutDialog>(core_.Localization(), core_.Settings().FileVersion(), site, updatesOn,
                                              picture, OpenUrlInBrowser);
    // Comes last so that the handlers are in place before a check can report. Only update.Source
    // was moved from, so CheckAtStart is still valid.
    if (update.CheckAtStart) {
        UpdateForm->CheckUpdate(true);
    }
}

// Tries the configured skin, then the shipped one. Only SkinError leads to the second try; other
// exceptions pass through.
std::unique_ptr<Skin> QtFrontend::LoadSkin() {
    const SettingsStore& settings = core_.Settings();
    try {
        return std::make_unique<Skin>(settings.SkinPath().string(), qGuiApp->devicePixelRatio());
    } catch (const SkinError& error) {
        // The shipped skin is the one that just failed, so there is nothing to fall back to and
        // the error goes on to RunProgram, which shows that the start failed.
        if (settings.ShippedSkinPath() == settings.SkinPath()) {
            throw;
        }
        GetLog().Error(std::string(error.what()) + "; the shipped skin " + settings.ShippedSkinPath().string() +
                       " is used");
        // The shipped skin failing too ends the start with its own error.
        auto shipped = std::make_unique<Skin>(settings.ShippedSkinPath().string(), qGuiApp->devicePixelRatio());
        // Told only once the shipped skin has loaded, so the user does not hear of a replacement
        // that then fails too. Names the file at fault when the error knows it, else the skin's
        // path.
        desktop_.ShowMessage(FormatText(core_.Localization().Texts().skinUnreadable,
                                        error.File.empty() ? settings.SkinPath().string() : error.File));
        return shipped;
    }
}

// Uses ShowMessage and not Announce, because the constructor calls this before the tray exists.
// Each notice is independent, so one start can show up to three messages.
void QtFrontend::TellAboutDamagedFiles() {
    if (const auto backup = core_.Settings().TakeDamagedSettingsNotice()) {
        desktop_.ShowMessage(FormatText(core_.Localization().Texts().damagedSettings, backup->string()));
    }
    if (const auto keyFile = core_.Settings().TakeKeyFileNotice()) {
        desktop_.ShowMessage(FormatText(core_.Localization().Texts().keyFileUnusable, keyFile->string()));
    }
    if (const auto locale = core_.Localization().TakeUnreadableLocaleNotice()) {
        desktop_.ShowMessage(FormatText(core_.Localization().Texts().localeUnreadable, locale->string()));
    }
}

// Joins the names into one balloon, so "a.json" and "b.json" become "a.json, b.json"; with no
// files nothing is shown.
void QtFrontend::TellAboutUnmergedFiles() {
    std::string files;
    for (const auto& file : core_.Settings().TakeUnmergedFilesNotice()) {
        files += (files.empty() ? "" : ", ") + file.string();
    }
    if (!files.empty()) {
        const LocaleTexts& texts = core_.Localization().Texts();
        Announce(texts.keptFileNotUpdatedTitle, FormatText(texts.keptFileNotUpdated, files), QSystemTrayIcon::Warning);
    }
}

void QtFrontend::EventsChanged() {
    CalendarForm->EventsChanged();
}

// show() does nothing for a window that is already visible, so it is also raised and activated to
// come out from behind others.
void QtFrontend::ShowCalendar() {
    CalendarForm->show();
    CalendarForm->raise();
    CalendarForm->activateWindow();
}

void QtFrontend::TrayIconClick(QRect iconGeometry) {
    if (CalendarForm->TrayClickHides()) {
        CalendarForm->hide();
        return;
    }
    // Set before the core is asked to show the calendar, so that the window opens beside the icon
    // clicked now.
    CalendarForm->Anchor = iconGeometry;
    core_.ShowCalendar();
}

// The option is read for each reminder, so a change counts from the next one. Desktop
// notifications get neither the id, the display time nor the list. Both ways dereference
// notice.Event, which must not be null.
void QtFrontend::ShowNotification(const ReminderNotice& notice) {
    if (core_.Settings().Common().DesktopNotifications()) {
        DesktopNotices->Show(notice.OccurrenceStart, *notice.Event, notice.CalendarName);
        return;
    }
    std::vector<ListedEvent> listed;
    // Only a notice without an id of its own hands its listed reminders to the popup; with an id
    // the list stays empty.
    if (notice.Id.empty()) {
        const FormatSettings formats = WithMonthNamesOf(DefaultFormatSettings(), core_.Localization().Id());
        for (const ListedReminder& reminder : notice.Listed) {
            // An entry without a title is shown by its date. The reminder is captured by value,
            // because the click can come long after the notice passed in here is gone.
            listed.push_back(
                {reminder.Title.empty() ? PopupDateText(reminder.Start, formats) : reminder.Title, [this, reminder] {
                     core_.ShowEventDetails(reminder.CalendarId, reminder.EventId, reminder.OriginalStart);
                 }});
        }
    }
    Notification->Show(notice.OccurrenceStart, *notice.Event, static_cast<std::int32_t>(notice.ShowFor.count()),
                       notice.Id, std::move(listed), notice.CalendarName);
}

void QtFrontend::ShowEventDetails(const std::string& calendarName, const EventDetails& event) {
    EventWindows->Show(calendarName, event);
    CalendarForm->hide();
}

void QtFrontend::ApplyAppearance(std::uint8_t alpha) {
    CalendarForm->SetAlpha(alpha);
    // Before the skin, whose painting shows the empty list's offers.
    UpdateCalendarOffers();
    CalendarForm->ApplySkin();
}

// A set handler is the offer, so all three are cleared first and set again only where they apply.
// No calendars: both ways to add one. A Google calendar among them: only the new event. Other
// kinds alone: none. Has to run again whenever the calendars change, as ApplyAppearance does.
void QtFrontend::UpdateCalendarOffers() {
    const auto& calendars = core_.Settings().Calendars();
    CalendarForm->OnAddCalendar = nullptr;
    CalendarForm->OnAddSampleCalendar = nullptr;
    if (calendars.empty()) {
        CalendarForm->OnAddCalendar = [this] {
            CalendarForm->hide();
            // Must come before the next line, since this call makes SettingsForm on first use.
            ShowSettings();
            SettingsForm->ShowCalendars();
        };
        CalendarForm->OnAddSampleCalendar = [this] { AddSample(); };
    }
    const bool google = std::any_of(calendars.begin(), calendars.end(),
                                    [](const auto& calendar) { return calendar->type == CalendarType::Google; });
    CalendarForm->OnNewEvent = nullptr;
    if (google) {
        CalendarForm->OnNewEvent = [this](std::uint16_t year, std::uint16_t month, std::uint8_t day) {
            desktop_.OpenUrl(NewGoogleEventUrl(year, month, day));
        };
    }
}

void QtFrontend::AddSample() {
    // The open options window holds a working copy of the calendars, which its OK would put back without the sample.
    if (SettingsForm && SettingsForm->isVisible()) {
        CalendarForm->hide();
        ShowSettings();
        return;
    }
    try {
        AddSampleCalendar(core_.Settings(), core_.Localization().Texts(), LocalToUtc(core_.Clock().Now()));
    } catch (const std::runtime_error& error) {
        GetLog().Error(std::string("cannot add the sample calendar: ") + error.what());
        desktop_.ShowMessage(
            FormatText(core_.Localization().Texts().saveSettingsFailed, core_.Settings().Folder().string()));
        // Leaves without SettingsApplied, so after a failed save the core is not asked to take up
        // the settings.
        return;
    }
    core_.SettingsApplied();
}

void QtFrontend::TranslateMenus() {
    qtTranslations_.Load(core_.Localization().Id());
    Tray->TranslateMenu();
}

// exit() only marks the loop to end, so the calling handler still runs to its end. Then exec()
// returns 0 in StartCore, which shuts the core down.
void QtFrontend::TerminateApplication() {
    // quit() would ask every window to close first, and the calendar refuses.
    QCoreApplication::exit(0);
}

void QtFrontend::SignInNeeded(const std::string& calendarName) {
    const LocaleTexts& texts = core_.Localization().Texts();
    Announce(texts.signInNeeded, FormatText(texts.signInAgain, calendarName), QSystemTrayIcon::Warning);
}

void QtFrontend::ShowUpdateNotice(const std::string& title, const std::string& text, bool warning) {
    Announce(title, text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void QtFrontend::SetUpdateItemVisible(bool visible) {
    Tray->SetUpdateItemVisible(visible);
}

// The notification area is looked for at each call, so one that appears later is used from then
// on. Without it only the text is shown; title and kind are dropped.
void QtFrontend::Announce(const std::string& title, const std::string& text, QSystemTrayIcon::MessageIcon kind) {
    if (!desktop_.NotificationAreaAvailable()) {
        desktop_.ShowMessage(text);
        return;
    }
    // Title, text and kind are all set each time, so nothing of an earlier balloon is left in this
    // one.
    Tray->SetBalloonTitle(title);
    Tray->SetBalloonText(text);
    Tray->SetBalloonKind(kind);
    Tray->ShowBalloon();
}

// Puts one line under the other; an empty list gives an empty tooltip.
void QtFrontend::SetTrayStatus(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    Tray->SetToolTip(text);
}

// Chooses by the item's tag and not by its text, which changes with the language. Items with other
// tags do nothing.
void QtFrontend::MenuClick(const QAction& item) {
    switch (TrayIcon::TagOf(item)) {
    case MenuTag::Exit:
        TerminateApplication();
        break;
    case MenuTag::Calendar:
        core_.ShowCalendar();
        break;
    case MenuTag::Options:
        ShowSettings();
        break;
    case MenuTag::About:
        AboutForm->ShowAbout();
        break;
    case MenuTag::CheckUpdate:
        // While the dialog is open, a second check would only race the one it shows.
        if (UpdateForm->isVisible()) {
            UpdateForm->ShowUpdate();
        } else {
            UpdateForm->CheckUpdate(false);
        }
        break;
    case MenuTag::Update:
        UpdateForm->ShowUpdate();
        break;
    default:
        break;
    }
}

// The dialog is kept after its first use, so its handlers are set just once, here. It refers to
// pages_, which therefore has to outlive it.
void QtFrontend::ShowSettings() {
    if (!SettingsForm) {
        SettingsForm = std::make_unique<SettingsDialog>(core_.Settings(), core_.Localization(), pages_);
        // OK and Cancel alike: the core re-applies opacity, skin, language and providers from the settings.
        SettingsForm->OnApply = [this](int) { core_.SettingsApplied(); };
        SettingsForm->SyncState = [this](const CalendarEntry& calendar) { return core_.SyncStateText(calendar); };
    }
    SettingsForm->ShowSettings();
}

} // namespace pellmara
