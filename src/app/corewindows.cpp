/*
 * Owns the skin manager, the calendar form and the tray, and ties them to the core. What the user
 * does in a window travels through callbacks into core_, and the public methods act on the windows
 * in the other direction. The callbacks capture this object, so it must stay at its address for as
 * long as the windows live.
 */
#include "app/corewindows.h"

#include "app/application.h"
#include "platform/log.h"

#include <QCoreApplication>

namespace pellmara {

namespace {

// The locale texts carry one "%s" where the value goes.
std::string Substitute(std::string pattern, const std::string& value) {
    // Only the first "%s" is replaced, and the inserted value is not searched again, so a path
    // that contains "%s" stays whole. A pattern without the mark comes back unchanged.
    const auto at = pattern.find("%s");
    if (at != std::string::npos) {
        pattern.replace(at, 2, value);
    }
    return pattern;
}

} // namespace

TDesktopServices TDesktopServices::Default() {
    return {[](const std::string& text) { pellmara::ShowMessage(text, false); },
            [] { return QSystemTrayIcon::isSystemTrayAvailable(); }};
}

// The skin manager is made in the initializer list because the form and the tray are both
// constructed with a reference to it.
TmoCoreWindows::TmoCoreWindows(TmoCore& core, TDesktopServices desktop)
    : SkinManager(std::make_unique<TmoSkinManager>(core.Settings().SkinPath().string()))
    , core_(core)
    , desktop_(std::move(desktop)) {
    TellAboutDamagedSettings();

    CalendarForm =
        std::make_unique<TfrmCalendar>(*SkinManager, core.Settings().Common(), core.Localization(), core.Clock());
    CalendarForm->Grid().OnChangeSelectedDate = [this](std::uint16_t, std::uint16_t, std::uint8_t) {
        core_.ChangeSelectedDate();
    };
    CalendarForm->OnShowEvent = [this](const std::string& calendarId, const std::string& eventId, std::uint16_t,
                                       std::uint16_t, std::uint8_t) { core_.ShowEventDetails(calendarId, eventId); };
    CalendarForm->Grid().SetDate(core.Clock().Now());
    CalendarForm->ApplySkin();

    Tray = std::make_unique<TmoTray>(*SkinManager, core.Localization());
    Tray->OnShowCalendar = [this] { core_.ShowCalendar(); };
    Tray->OnMenuClick = [this](const QAction& item) { MenuClick(item); };

    if (!desktop_.NotificationAreaAvailable()) {
        // The form is the context object of the queued call, so the call is dropped if the form is
        // destroyed before the event loop gets to it.
        desktop_.ShowMessage(core.Localization().translate().noNotificationArea);
        // The providers are made after the windows; the calendar opens once the loop runs, with their events.
        QMetaObject::invokeMethod(
            CalendarForm.get(), [this] { core_.ShowCalendar(); }, Qt::QueuedConnection);
    }
}

// Resets in the reverse order of construction: the skin manager goes last, after the two windows
// that were given a reference to it.
TmoCoreWindows::~TmoCoreWindows() {
    Tray.reset();
    CalendarForm.reset();
    SkinManager.reset();
}

void TmoCoreWindows::TellAboutDamagedSettings() {
    if (const auto backup = core_.Settings().TakeDamagedSettingsNotice()) {
        desktop_.ShowMessage(Substitute(core_.Localization().translate().damagedSettings, backup->string()));
    }
}

void TmoCoreWindows::RepaintCalendar() {
    CalendarForm->FormPaint();
}

void TmoCoreWindows::ShowCalendar() {
    // show does nothing for a calendar that is already visible but covered, so raise and
    // activateWindow bring it to the front and ask for the focus.
    CalendarForm->show();
    CalendarForm->raise();
    CalendarForm->activateWindow();
}

void TmoCoreWindows::ShowNotification(TDateTime /*occurrenceStart*/, const std::string& /*eventText*/) {
    GetLog().Debug("reminder due; the program has no notification popups yet");
}

void TmoCoreWindows::ShowEventDetails(const std::string& calendarName, const std::string& /*eventText*/) {
    GetLog().Debug("event of " + calendarName + " opened; the program has no event details window yet");
}

void TmoCoreWindows::ApplyAppearance(std::uint8_t alpha) {
    CalendarForm->SetAlpha(alpha);
    CalendarForm->ApplySkin();
}

void TmoCoreWindows::TranslateMenus() {
    Tray->TranslateMenu();
}

// exit only tells the running event loop to return; control comes back to the caller first, and
// without a running loop the call has no effect.
void TmoCoreWindows::TerminateApplication() {
    // quit() would ask every window to close first, and the calendar refuses.
    QCoreApplication::exit(0);
}

void TmoCoreWindows::MenuClick(const QAction& item) {
    switch (TmoTray::TagOf(item)) {
    case TMenuTag::Exit:
        TerminateApplication();
        break;
    case TMenuTag::Calendar:
        // Goes through the core, as the tray's OnShowCalendar does, and not straight to this
        // class's own ShowCalendar.
        core_.ShowCalendar();
        break;
    default:
        // Options, updates and About arrive with their windows.
        break;
    }
}

} // namespace pellmara
