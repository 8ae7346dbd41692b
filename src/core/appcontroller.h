#pragma once
// The core: creates the settings store and the localization, hosts one provider per configured calendar and routes
// what the providers deliver (events into the month grid, alarms to the notifications, errors to the log). The
// windows are made by the program's GUI side through Frontend, so everything here runs without a display.

#include "core/calendarprovider.h"
#include "core/dailyreminderbound.h"
#include "core/monthgrid.h"
#include "core/providerregistry.h"
#include "core/reminderstate.h"
#include "platform/datetime.h"
#include "platform/mainloop.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellmara {

class AppController;

class ControllerShutdown {
public:
    virtual ~ControllerShutdown() = default;
    // Releases every provider; the core itself goes when its last holder lets go.
    virtual void Shutdown() = 0;
};

// An occurrence as ShowEventDetails names it, its title and its start.
struct ListedReminder {
    std::string CalendarId;
    std::string EventId;
    std::string OriginalStart;
    std::string Title;
    TDateTime Start = 0;
};

// One reminder popup: a reminder of an occurrence, or several reminders in one (a digest).
struct ReminderNotice {
    // Names the reminder to DismissReminder and SnoozeReminder; empty for a digest.
    std::string Id;
    TDateTime OccurrenceStart = 0; // of the (first) occurrence
    // The event's details (see GetEvent); a digest's are a title and the titles of its events as the description.
    // The core shows no notice of an event the provider no longer holds.
    std::optional<EventDetails> Event;
    // The popup closes itself after this time: once its occurrence has ended, but not before an hour nor after a day.
    std::chrono::milliseconds ShowFor{0};
    // The reminder's occurrence; for a digest, each of those it lists, in its order.
    std::vector<ListedReminder> Listed;
    // The name of the reminder's calendar in the settings, for its details; empty for a digest.
    std::string CalendarName;
};

// What the GUI side does for the core: the calendar window with its month grid, the tray, the notifications, the
// event details window and the application object.
class Frontend {
public:
    virtual ~Frontend() = default;
    // The calendar window's grid model.
    virtual MonthGrid& Grid() = 0;
    // The grid's events changed: the window redraws and lists the selected day's events anew.
    virtual void EventsChanged() = 0;
    // Shows the calendar window beside the panel and brings it to the front.
    virtual void ShowCalendar() = 0;
    // A reminder popup (see ReminderNotice).
    virtual void ShowNotification(const ReminderNotice& notice) = 0;
    // Hides the calendar and opens the details window of an event.
    virtual void ShowEventDetails(const std::string& calendarName, const EventDetails& event) = 0;
    // Fades the calendar window to the opacity (0..255) and re-applies the skin.
    virtual void ApplyAppearance(std::uint8_t alpha) = 0;
    // Re-reads the menu captions, and the toolkit's own texts, after a language switch.
    virtual void TranslateMenus() = 0;
    // Ends the GUI event loop.
    virtual void TerminateApplication() = 0;
    // Tells the user once that the calendar fetches nothing until they sign in again.
    virtual void SignInNeeded(const std::string& calendarName) = 0;
    // The program's state where it shows it (the tray's tip, under the program's name): one line each, none when
    // nothing was synced yet and all is well.
    virtual void SetTrayStatus(const std::vector<std::string>& lines) = 0;
    // Tells the user something in passing, an update or a calendar that stopped syncing (a tray balloon, or a
    // message where there is no notification area).
    virtual void ShowUpdateNotice(const std::string& title, const std::string& text, bool warning) = 0;
    // Shows or hides the tray menu's item that opens the update dialog.
    virtual void SetUpdateItemVisible(bool visible) = 0;
};

struct CoreParts {
    SettingsLocations locations = SettingsLocations::Default();
    ProviderRegistry plugins;
    // Makes the windows once the settings and the localization exist; they wire their callbacks to the core.
    std::function<std::unique_ptr<Frontend>(AppController& core)> makeWindows;
    std::shared_ptr<const WallClock> clock = std::make_shared<SystemClock>();
    // What was shown of each reminder, kept between runs.
    std::filesystem::path reminderStateFile = ReminderState::DefaultFile();
    // Its timer brings snoozed reminders back; without a loop they come back only with the next reminders due.
    MainLoop* loop = nullptr;
};

class AppController final : public ProviderHost,
                            public ControllerShutdown,
                            public std::enable_shared_from_this<AppController> {
    struct Passkey {};

public:
    // Creates the settings store, the localization and the windows, then a provider per configured calendar.
    // Every provider holds the core, so the holder must call Shutdown before letting go.
    static std::shared_ptr<AppController> Create(CoreParts parts);
    AppController(Passkey, CoreParts parts);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    SettingsStore& Settings() { return *settings_; }
    Translations& Localization() { return *localization_; }
    const WallClock& Clock() const { return *clock_; }
    const std::vector<std::shared_ptr<CalendarProvider>>& Plugins() const { return plugins_; }

    // How a calendar's syncing goes, in the user's language, for the options window: waiting for a new sign-in, the
    // trouble of its last pass, or when its last pass succeeded (the time alone when it was today); empty when no
    // pass has ended in this run.
    std::string SyncStateText(const CalendarEntry& entry) const;

    // Releases every provider, lets the provider kinds forget the calendars no longer configured, then creates one
    // provider per calendar of a registered type, hands it its settings and asks it for the shown days. A calendar
    // waiting for a new sign-in gets none; the user is told of it once.
    void LoadPlugins();
    // The first provider whose GetId equals the identifier exactly; nullptr when there is none.
    std::shared_ptr<CalendarProvider> FindPlugin(const std::string& calendarId) const;

    // ProviderHost. Each provider is given a host of its own that names its settings entry; called on the core itself,
    // ReceiveStatus and ReceiveRefreshToken act on the one entry with that calendar id and on none when several share
    // it.
    void ReceiveEvents(const std::string& calendarId, OccurrenceList events) override;
    // ReceiveAlarms shows at most kPopupsPerCheck popups of reminders on time, the rest in one more; reminders that
    // fell due while the program was off or the machine asleep each get a popup when they are at most
    // kPopupsPerCheck, else one lists them all. A reminder shown before (this run or an earlier one, see
    // ReminderState) is not shown again, and an event past its DailyReminderBound raises none.
    void ReceiveAlarms(const std::string& calendarId, const std::vector<DueAlarm>& alarms) override;
    void ReceiveStatus(const std::string& calendarId, const std::string& status) override;
    void ReceiveError(const std::string& calendarId, const std::string& message) override;
    void ReceiveRefreshToken(const std::string& calendarId, const std::string& refreshToken) override;

    // ControllerShutdown.
    void Shutdown() override;

    // Handlers for the GUI side.
    // The calendar window moved to another month or year: every provider is asked for the shown days.
    void ChangeSelectedDate();
    // A click on the tray icon: the selected day's month (today's, with today selected, on a later day than the last
    // click), then the window is shown. Days not shown before are emptied and the providers asked for them.
    void ShowCalendar();
    // An occurrence of the list was opened: its event id and original start as its message gave them.
    void ShowEventDetails(const std::string& calendarId, const std::string& eventId, const std::string& originalStart);
    // The settings dialog closed (OK or Cancel alike): opacity, skin, language, providers and the tray's tip follow
    // the settings.
    void SettingsApplied();
    // The update check found a newer version: the user is told, and the update item appears.
    void NewVersionFound(const std::string& path, const std::string& version, const std::string& text);
    // A check the user asked for found nothing newer.
    void NoNewVersion();
    // A check the user asked for failed; text tells why, in the user's language.
    void UpdateCheckFailed(const std::string& text);
    // The update's setup program has started.
    void CloseApplication();
    // The user closed a reminder popup (ReminderNotice::Id): it does not come again, also after a restart.
    void DismissReminder(const std::string& reminderId);
    // The user snoozed a reminder popup: it comes again at that local time, also after a restart.
    void SnoozeReminder(const std::string& reminderId, TDateTime until);
    // Shows the snoozed reminders whose time has come and whose event the provider holds; every kReminderCheck.
    void CheckSnoozedReminders();
    // The machine woke up: every provider reports its due reminders at once (those that fell due while it slept
    // count as missed), then the snoozes come. Called by the GUI side on the system's word, and by the core itself
    // when its timer finds the wall clock moved on by more than kClockJump since the last tick.
    void Resumed();

    static constexpr std::chrono::milliseconds kReminderCheck{20000};
    static constexpr std::chrono::milliseconds kClockJump{120000};

    // Opacity in percent to 0..255, truncated (50 gives 127); values above 100 give 255.
    static std::uint8_t OpacityToAlpha(std::uint8_t opacity);

    static constexpr std::size_t kPopupsPerCheck = 3;

private:
    class CalendarHost;

    void RequestShownDays(CalendarProvider& plugin);
    // The entry still in the settings with that id; nullptr once it has been removed.
    CalendarEntry* LiveEntry(const CalendarEntry* entry, const std::string& calendarId) const;
    // The one entry with that id; nullptr when there is none or several.
    CalendarEntry* OnlyEntryWithId(const std::string& calendarId) const;
    void ApplyStatus(CalendarEntry* entry, const std::string& calendarId, const std::string& status);
    void ReplaceRefreshToken(CalendarEntry* entry, const std::string& calendarId, const std::string& refreshToken);
    // Tells the windows about the entries waiting for a new sign-in; each once while it waits.
    void AnnounceSignInsNeeded();
    // A pass of the entry's provider succeeded or failed; a failure lasting over a day is told once.
    void ApplySyncStatus(const CalendarEntry& entry, const std::string& status);
    // What comes next, the last successful sync and a line per calendar in trouble, to the tray's tip.
    void ShowTrayStatus();
    // The tip's line of what comes next (see UpcomingEventText); empty when nothing is to come today or tomorrow.
    std::string UpcomingLine() const;
    // Shows the tip anew when its line of what comes next is no longer the one shown: on new events, and on every
    // tick of the core's timer, so the minutes count down without a timer of their own.
    void RefreshUpcomingLine();
    // The tray line of a failed sync status, in the user's language: offline, a source error or a server error with
    // what follows the status's prefix.
    std::string ProblemText(const std::string& status) const;
    // Shows the notices each in a popup, or, when there are more than kPopupsPerCheck, those before first alone and
    // the rest in one popup titled with title (a text with the number for %s).
    void ShowReminders(std::vector<ReminderNotice> notices, std::size_t first, const PluralText& title);
    void SaveReminderState();
    // The tick of the core's timer: a resume when the wall clock jumped, else a look at the snoozes.
    void ReminderTick();

    std::shared_ptr<const WallClock> clock_;
    ProviderRegistry registry_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Translations> localization_;
    std::unique_ptr<Frontend> windows_;
    std::vector<std::shared_ptr<CalendarProvider>> plugins_;
    std::set<const CalendarEntry*> announcedSignIns_;
    // The entries whose last pass failed: the failure's status, since when (UTC seconds) and whether it was told. Each
    // state names its calendar, so that a state of a removed record goes without the record being read.
    struct SyncTrouble {
        std::string calendarId;
        std::string status;
        std::int64_t since = 0;
        bool told = false;
    };
    std::map<const CalendarEntry*, SyncTrouble> troubles_;
    // Each entry's last successful pass.
    struct SyncSuccess {
        std::string calendarId;
        TDateTime when = 0;
    };
    std::map<const CalendarEntry*, SyncSuccess> synced_;
    std::optional<TDateTime> lastSync_;
    DailyReminderBound reminderBound_;
    ReminderState reminderState_;
    std::unique_ptr<LoopTimer> reminderTimer_;
    std::int64_t lastTickUtc_ = 0; // milliseconds, the wall clock at the timer's last tick or its start
    std::string upcomingLine_;     // as the tip shows it
};

} // namespace pellmara
