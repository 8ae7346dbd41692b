#include "core/appcontroller.h"

#include "core/providermessages.h"
#include "core/upcomingevent.h"
#include "model/alarmscheduler.h"
#include "platform/formatsettings.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace pellmara {

namespace {

// How long a reminder popup stays: until its occurrence has ended, at least an hour and at most a day.
std::chrono::milliseconds ShowTimeOf(TDateTime occurrenceEnd, TDateTime now) {
    const double days = std::clamp(occurrenceEnd - now, kOneHour, 1.0);
    return std::chrono::milliseconds(std::llround(days * kMillisecondsPerDay));
}

// The title of an event; empty for one the provider no longer holds.
std::string TitleOf(const std::optional<EventDetails>& event) {
    return event ? event->Title : std::string();
}

// A digest popup: the title, the titles of the events as its description, and the occurrences it lists.
ReminderNotice DigestOf(const std::vector<ReminderNotice>& notices, const std::string& title) {
    // The description is one line; more titles than fit are never read.
    constexpr std::size_t kListedTitles = 12;
    std::string titles;
    ReminderNotice digest;
    for (const ReminderNotice& notice : notices) {
        const ListedReminder& listed = notice.Listed.front();
        if (!listed.Title.empty() && digest.Listed.size() < kListedTitles) {
            titles += (titles.empty() ? "" : ", ") + listed.Title;
        }
        digest.Listed.push_back(listed);
        digest.ShowFor = std::max(digest.ShowFor, notice.ShowFor);
    }
    digest.OccurrenceStart = notices.front().OccurrenceStart;
    digest.Event.emplace();
    digest.Event->Title = title;
    digest.Event->Description = std::move(titles);
    return digest;
}

} // namespace

// The host one provider sees: it forwards to the core and names the provider's own settings entry, so that two
// entries of one calendar id (one calendar seen through two accounts) are told apart.
class AppController::CalendarHost final : public ProviderHost {
public:
    CalendarHost(std::shared_ptr<AppController> core, const CalendarEntry* entry)
        : core_(std::move(core))
        , entry_(entry) {}

    void ReceiveEvents(const std::string& calendarId, OccurrenceList events) override {
        core_->ReceiveEvents(calendarId, std::move(events));
    }
    void ReceiveAlarms(const std::string& calendarId, const std::vector<DueAlarm>& alarms) override {
        core_->ReceiveAlarms(calendarId, alarms);
    }
    void ReceiveStatus(const std::string& calendarId, const std::string& status) override {
        core_->ApplyStatus(core_->LiveEntry(entry_, calendarId), calendarId, status);
    }
    void ReceiveError(const std::string& calendarId, const std::string& message) override {
        core_->ReceiveError(calendarId, message);
    }
    void ReceiveRefreshToken(const std::string& calendarId, const std::string& refreshToken) override {
        core_->ReplaceRefreshToken(core_->LiveEntry(entry_, calendarId), calendarId, refreshToken);
    }

private:
    const std::shared_ptr<AppController> core_;
    const CalendarEntry* const entry_;
};

std::shared_ptr<AppController> AppController::Create(CoreParts parts) {
    if (!parts.makeWindows) {
        throw std::invalid_argument("the core needs a maker of its windows");
    }
    auto makeWindows = std::move(parts.makeWindows);
    auto core = std::make_shared<AppController>(Passkey{}, std::move(parts));
    core->windows_ = makeWindows(*core);
    if (!core->windows_) {
        throw std::invalid_argument("the maker of the core's windows made none");
    }
    core->LoadPlugins();
    GetLog().Debug(core->settings_->FileVersion());
    return core;
}

AppController::AppController(Passkey, CoreParts parts)
    : clock_(std::move(parts.clock))
    , registry_(std::move(parts.plugins))
    , settings_(std::make_unique<SettingsStore>(std::move(parts.locations)))
    , localization_(std::make_unique<Translations>(*settings_))
    , reminderState_(std::move(parts.reminderStateFile)) {
    if (parts.loop != nullptr) {
        lastTickUtc_ = clock_->UtcMilliseconds();
        reminderTimer_ = parts.loop->StartTimer(kReminderCheck, [this] { ReminderTick(); });
    }
}

AppController::~AppController() {
    reminderTimer_.reset();
    // The providers and the windows borrow the localization and the settings, so they go first.
    plugins_.clear();
    windows_.reset();
    localization_.reset();
    settings_.reset();
}

void AppController::LoadPlugins() {
    GetLog().Info("Begin Clear");
    plugins_.clear();
    GetLog().Info("End Clear");
    // What the providers kept of a calendar removed from the settings goes with it.
    std::vector<std::pair<CalendarType, std::string>> configured;
    for (const auto& calendar : settings_->Calendars()) {
        configured.emplace_back(calendar->type, calendar->calendarid);
    }
    registry_.KeepOnly(configured);
    std::map<std::string, std::string>& colors = windows_->Grid().CalendarColors;
    std::map<std::string, std::string>& names = windows_->Grid().CalendarNames;
    colors.clear();
    names.clear();
    for (const auto& calendar : settings_->Calendars()) {
        if (!calendar->color.empty()) {
            colors.emplace(calendar->calendarid, calendar->color);
        }
        names.emplace(calendar->calendarid, calendar->DisplayName());
    }
    const auto removed = [this](const auto& state) {
        return LiveEntry(state.first, state.second.calendarId) == nullptr;
    };
    std::erase_if(troubles_, removed);
    std::erase_if(synced_, removed);
    for (const auto& calendar : settings_->Calendars()) {
        GetLog().Info(calendar->calendarid);
        if (calendar->signinneeded) {
            continue; // its token would only be refused again
        }
        auto plugin =
            registry_.Create(calendar->type, std::make_shared<CalendarHost>(shared_from_this(), calendar.get()));
        if (!plugin) {
            continue;
        }
        plugin->ApplySettings(BuildCalendarSettingsMessage(*calendar));
        RequestShownDays(*plugin);
        plugins_.push_back(std::move(plugin));
    }
    AnnounceSignInsNeeded();
}

CalendarEntry* AppController::LiveEntry(const CalendarEntry* entry, const std::string& calendarId) const {
    for (const auto& calendar : settings_->Calendars()) {
        if (calendar.get() == entry && calendar->calendarid == calendarId) {
            return calendar.get();
        }
    }
    return nullptr;
}

CalendarEntry* AppController::OnlyEntryWithId(const std::string& calendarId) const {
    CalendarEntry* found = nullptr;
    for (const auto& calendar : settings_->Calendars()) {
        if (calendar->calendarid == calendarId) {
            if (found != nullptr) {
                return nullptr;
            }
            found = calendar.get();
        }
    }
    return found;
}

void AppController::ApplyStatus(CalendarEntry* entry, const std::string& calendarId, const std::string& status) {
    if (status != kSignInNeededStatus) {
        if (entry != nullptr) {
            ApplySyncStatus(*entry, status);
        }
        return;
    }
    GetLog().Info(calendarId + " waits for a new sign-in");
    if (entry == nullptr) {
        GetLog().Warning("no single calendar entry of " + calendarId + " to mark for a new sign-in");
        return;
    }
    entry->signinneeded = true;
    AnnounceSignInsNeeded();
}

void AppController::ReplaceRefreshToken(CalendarEntry* entry, const std::string& calendarId,
                                        const std::string& refreshToken) {
    if (entry == nullptr || refreshToken.empty()) {
        GetLog().Warning("no single calendar entry of " + calendarId + " to take its renewed refresh token");
        return;
    }
    entry->refreshcode = refreshToken;
    try {
        settings_->SaveSettings();
        GetLog().Info("the renewed refresh token of " + calendarId + " is saved");
    } catch (const std::exception& error) {
        // The calendar goes on with the new token; the next save writes it.
        GetLog().Error("cannot save the renewed refresh token of " + calendarId + ": " + error.what());
    }
}

void AppController::AnnounceSignInsNeeded() {
    std::set<const CalendarEntry*> waiting;
    std::vector<std::string> names;
    std::vector<std::string> newlyWaiting;
    for (const auto& calendar : settings_->Calendars()) {
        if (!calendar->signinneeded) {
            continue;
        }
        waiting.insert(calendar.get());
        names.push_back(calendar->DisplayName());
        if (!announcedSignIns_.contains(calendar.get())) {
            newlyWaiting.push_back(names.back());
        }
    }
    if (waiting == announcedSignIns_) {
        return;
    }
    // An entry signed in again, or removed, is announced anew should it wait again.
    announcedSignIns_ = std::move(waiting);
    ShowTrayStatus();
    for (const std::string& name : newlyWaiting) {
        windows_->SignInNeeded(name);
    }
}

void AppController::ApplySyncStatus(const CalendarEntry& entry, const std::string& status) {
    if (status != kSyncedStatus && status != kOfflineStatus && !status.starts_with(kServerErrorStatus) &&
        !status.starts_with(kSourceErrorStatus)) {
        return; // a status of a newer provider this core does not know
    }
    if (status == kSyncedStatus) {
        troubles_.erase(&entry);
        lastSync_ = clock_->Now();
        synced_[&entry] = SyncSuccess{entry.calendarid, *lastSync_};
        ShowTrayStatus();
        return;
    }
    constexpr std::int64_t kTellAfter = 24 * 60 * 60;
    // Seconds of UTC, so that a clock change does not shorten or stretch the day.
    const std::int64_t now = clock_->UtcMilliseconds() / 1000;
    auto [trouble, first] = troubles_.try_emplace(&entry, SyncTrouble{entry.calendarid, status, now, false});
    trouble->second.status = status;
    if (!trouble->second.told && now - trouble->second.since > kTellAfter) {
        trouble->second.told = true;
        const LocaleTexts& texts = localization_->Texts();
        windows_->ShowUpdateNotice(texts.syncFailingTitle, FormatText(texts.syncFailingText, entry.DisplayName()),
                                   true);
    }
    ShowTrayStatus();
}

void AppController::ShowTrayStatus() {
    const LocaleTexts& texts = localization_->Texts();
    std::vector<std::string> lines;
    upcomingLine_ = UpcomingLine();
    if (!upcomingLine_.empty()) {
        lines.push_back(upcomingLine_);
    }
    if (lastSync_) {
        lines.push_back(FormatText(texts.syncLastSuccess, DateTimeToStr(*lastSync_)));
    }
    for (const auto& calendar : settings_->Calendars()) {
        if (calendar->signinneeded) {
            lines.push_back(calendar->DisplayName() + ": " + texts.signInNeeded);
        } else if (const auto trouble = troubles_.find(calendar.get()); trouble != troubles_.end()) {
            lines.push_back(calendar->DisplayName() + ": " + ProblemText(trouble->second.status));
        }
    }
    windows_->SetTrayStatus(lines);
}

std::string AppController::UpcomingLine() const {
    const TDateTime now = clock_->Now();
    const std::optional<UpcomingEvent> upcoming = FindUpcomingEvent(windows_->Grid(), now);
    return upcoming ? UpcomingEventText(*localization_, *upcoming, now) : std::string();
}

void AppController::RefreshUpcomingLine() {
    if (windows_ && UpcomingLine() != upcomingLine_) {
        ShowTrayStatus();
    }
}

std::string AppController::SyncStateText(const CalendarEntry& entry) const {
    const LocaleTexts& texts = localization_->Texts();
    if (entry.signinneeded) {
        return texts.signInNeeded;
    }
    if (const auto trouble = troubles_.find(&entry); trouble != troubles_.end()) {
        return ProblemText(trouble->second.status);
    }
    const auto synced = synced_.find(&entry);
    if (synced == synced_.end()) {
        return {};
    }
    // Today's time alone keeps the line short; an older sync names its day.
    const TDateTime when = synced->second.when;
    const bool today = std::floor(when) == std::floor(clock_->Now());
    return FormatText(texts.calendarSyncedAt, today ? TimeToStr(when) : DateTimeToStr(when));
}

std::string AppController::ProblemText(const std::string& status) const {
    const LocaleTexts& texts = localization_->Texts();
    if (status == kOfflineStatus) {
        return texts.syncOffline;
    }
    // A failure with no code of its own still reads as a complete line. Google's is the only API whose errors reach
    // the tray, under the text the locale files name syncGoogleError.
    std::string text = status.starts_with(kSourceErrorStatus)
                           ? FormatText(texts.syncSourceError, status.substr(kSourceErrorStatus.size()))
                           : FormatText(texts.syncGoogleError, status.substr(kServerErrorStatus.size()));
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::shared_ptr<CalendarProvider> AppController::FindPlugin(const std::string& calendarId) const {
    for (const auto& plugin : plugins_) {
        if (plugin->GetId() == calendarId) {
            return plugin;
        }
    }
    return nullptr;
}

void AppController::ReceiveEvents(const std::string& calendarId, OccurrenceList events) {
    GetLog().Debug("Start Load Event: " + calendarId);
    // Every answer holds all of the calendar's shown occurrences: what it no longer holds has gone.
    windows_->Grid().ReplaceEvents(calendarId, std::move(events));
    windows_->EventsChanged();
    RefreshUpcomingLine();
}

void AppController::ReceiveAlarms(const std::string& calendarId, const std::vector<DueAlarm>& alarms) {
    const auto plugin = FindPlugin(calendarId);
    const TDateTime now = clock_->Now();
    std::vector<ReminderNotice> onTime;
    std::vector<ReminderNotice> missed;
    for (const DueAlarm& alarm : alarms) {
        GetLog().Debug("Alarm - " + calendarId + ": " + alarm.EventId + " " + alarm.OriginalStart);
        // The lead time in elapsed minutes, as the scheduler counts it.
        const auto lead =
            static_cast<int>(std::lround((LocalToUtc(alarm.EventStart) - LocalToUtc(alarm.AlarmTime)) / kOneMinute));
        const ReminderKey key{calendarId, alarm.EventId, alarm.EventStart, lead};
        if (!plugin || reminderState_.Known(key) || !reminderBound_.Take(calendarId, alarm.EventId, now)) {
            continue;
        }
        reminderState_.MarkShown({key, alarm.OriginalStart, alarm.EventEnd});
        std::optional<EventDetails> event = plugin->GetEvent(alarm.EventId, alarm.OriginalStart);
        std::string title = TitleOf(event);
        ReminderNotice notice{key.Text(),
                              alarm.EventStart,
                              std::move(event),
                              ShowTimeOf(alarm.EventEnd, now),
                              {{calendarId, alarm.EventId, alarm.OriginalStart, std::move(title), alarm.EventStart}},
                              settings_->GetCalendarName(calendarId)};
        const bool late = now - alarm.AlarmTime > AlarmScheduler::kLateMinutes * kOneMinute;
        (late ? missed : onTime).push_back(std::move(notice));
    }
    // A check hands them out last first; the user reads them in the order of their occurrences.
    for (auto* notices : {&onTime, &missed}) {
        std::stable_sort(notices->begin(), notices->end(), [](const ReminderNotice& a, const ReminderNotice& b) {
            return a.OccurrenceStart < b.OccurrenceStart;
        });
    }
    const LocaleTexts& texts = localization_->Texts();
    ShowReminders(std::move(onTime), kPopupsPerCheck, texts.Plurals.remindersMore);
    ShowReminders(std::move(missed), 0, texts.Plurals.remindersMissed);
    SaveReminderState();
}

void AppController::DismissReminder(const std::string& reminderId) {
    reminderState_.Dismiss(reminderId);
    SaveReminderState();
}

void AppController::SnoozeReminder(const std::string& reminderId, TDateTime until) {
    reminderState_.Snooze(reminderId, until);
    SaveReminderState();
}

void AppController::CheckSnoozedReminders() {
    const TDateTime now = clock_->Now();
    bool shown = false;
    for (const ReminderRecord& record : reminderState_.DueSnoozes(now)) {
        const auto plugin = FindPlugin(record.Key.CalendarId);
        // Until its provider holds the event (right after a start) the snooze waits; a calendar removed meanwhile
        // lets it wait until its record is pruned.
        std::optional<EventDetails> event =
            plugin ? plugin->GetEvent(record.Key.EventId, record.OriginalStart) : std::nullopt;
        if (!event) {
            continue;
        }
        std::string title = event->Title;
        reminderState_.MarkShown(record);
        windows_->ShowNotification({record.Key.Text(),
                                    record.Key.OccurrenceStart,
                                    std::move(event),
                                    ShowTimeOf(record.OccurrenceEnd, now),
                                    {{record.Key.CalendarId, record.Key.EventId, record.OriginalStart, std::move(title),
                                      record.Key.OccurrenceStart}},
                                    settings_->GetCalendarName(record.Key.CalendarId)});
        shown = true;
    }
    if (shown) {
        SaveReminderState();
    }
}

void AppController::Resumed() {
    GetLog().Info("resumed");
    // A provider may call back into the core while reporting; the list it sees must not change under the loop.
    const auto plugins = plugins_;
    for (const auto& plugin : plugins) {
        plugin->CheckAlarms();
    }
    CheckSnoozedReminders();
}

void AppController::ReminderTick() {
    // The timer does not count the time asleep, so a resume shows as a jump of the wall clock between two ticks.
    // UTC, so that a change of summer time is no jump.
    const std::int64_t now = clock_->UtcMilliseconds();
    const bool jumped = now - lastTickUtc_ > kClockJump.count();
    lastTickUtc_ = now;
    if (jumped) {
        Resumed();
    } else {
        CheckSnoozedReminders();
    }
    RefreshUpcomingLine();
}

void AppController::SaveReminderState() {
    try {
        reminderState_.Save(clock_->Now());
    } catch (const std::exception& error) {
        // The reminders work on; only a restart may show one again.
        GetLog().Warning(std::string("the reminder state is not saved: ") + error.what());
    }
}

void AppController::ShowReminders(std::vector<ReminderNotice> notices, std::size_t first, const PluralText& title) {
    if (notices.size() <= kPopupsPerCheck) {
        first = notices.size();
    }
    for (std::size_t index = 0; index < first; ++index) {
        const ReminderNotice& notice = notices[index];
        if (!notice.Event) {
            const ListedReminder& gone = notice.Listed.front();
            GetLog().Warning("Alarm popup not shown: " + gone.CalendarId + " no longer holds event " + gone.EventId);
            continue;
        }
        windows_->ShowNotification(notice);
    }
    if (first < notices.size()) {
        notices.erase(notices.begin(), notices.begin() + static_cast<std::ptrdiff_t>(first));
        windows_->ShowNotification(
            DigestOf(notices, localization_->CountText(title, static_cast<std::int64_t>(notices.size()))));
    }
}

void AppController::ReceiveStatus(const std::string& calendarId, const std::string& status) {
    ApplyStatus(OnlyEntryWithId(calendarId), calendarId, status);
}

void AppController::ReceiveError(const std::string& calendarId, const std::string& message) {
    GetLog().Error(calendarId + ": " + message);
}

void AppController::ReceiveRefreshToken(const std::string& calendarId, const std::string& refreshToken) {
    ReplaceRefreshToken(OnlyEntryWithId(calendarId), calendarId, refreshToken);
}

void AppController::Shutdown() {
    GetLog().Info("Done");
    plugins_.clear();
}

void AppController::RequestShownDays(CalendarProvider& plugin) {
    const MonthGrid& grid = windows_->Grid();
    plugin.Request(MessageDateText(grid.FirstShownDate()), MessageDateText(grid.LastShownDate()));
}

void AppController::ChangeSelectedDate() {
    GetLog().Debug("OnChangeSelectedDate");
    // A provider may call back into the core while answering; the list it sees must not change under the loop.
    const auto plugins = plugins_;
    for (const auto& plugin : plugins) {
        RequestShownDays(*plugin);
    }
}

void AppController::ShowCalendar() {
    GetLog().Debug("-- Begin Show Form");
    MonthGrid& grid = windows_->Grid();
    grid.ShowSelectedMonth();
    // A provider answers the days last asked for again whenever its events change, so days already asked for are
    // shown as they are; asking anew costs a provider with many events a noticeable delay on every click.
    const bool askedBefore = grid.CellsMatchShownDays();
    if (!askedBefore) {
        grid.RebuildGrid();
    }
    grid.RefreshTexts();
    // The list shows the selected day at once, filled as the providers answer.
    windows_->EventsChanged();
    if (!askedBefore) {
        ChangeSelectedDate();
    }
    windows_->ShowCalendar();
    GetLog().Debug("-- End Show Form");
}

void AppController::ShowEventDetails(const std::string& calendarId, const std::string& eventId,
                                     const std::string& originalStart) {
    const auto plugin = FindPlugin(calendarId);
    if (!plugin) {
        return;
    }
    const std::optional<EventDetails> event = plugin->GetEvent(eventId, originalStart);
    if (!event) {
        GetLog().Warning("Event details not shown: " + calendarId + " no longer holds event " + eventId + " " +
                         originalStart);
        return;
    }
    windows_->ShowEventDetails(settings_->GetCalendarName(calendarId), *event);
}

void AppController::SettingsApplied() {
    windows_->ApplyAppearance(OpacityToAlpha(settings_->Common().Opacity()));
    localization_->SetLanguage(settings_->Common().Language());
    LoadPlugins();
    windows_->TranslateMenus();
    // The tip's lines are texts of the language just chosen, and of the calendars that remain.
    ShowTrayStatus();
}

void AppController::NewVersionFound(const std::string& /*path*/, const std::string& version,
                                    const std::string& /*text*/) {
    const LocaleTexts& texts = localization_->Texts();
    windows_->ShowUpdateNotice(texts.newVersion, texts.version + version + "\r\n", false);
    windows_->SetUpdateItemVisible(true);
}

void AppController::NoNewVersion() {
    windows_->SetUpdateItemVisible(false);
    windows_->ShowUpdateNotice(localization_->Texts().mnuCheckUpdate, localization_->Texts().noNewVersion, false);
}

void AppController::UpdateCheckFailed(const std::string& text) {
    windows_->ShowUpdateNotice(localization_->Texts().mnuCheckUpdate, text, true);
}

void AppController::CloseApplication() {
    GetLog().Info("Close Application");
    Shutdown();
    windows_->TerminateApplication();
}

std::uint8_t AppController::OpacityToAlpha(std::uint8_t opacity) {
    // Beyond 100 % the opacity stops at fully opaque instead of wrapping round.
    const double alpha = std::trunc(opacity * 255.0 / 100.0);
    return static_cast<std::uint8_t>(alpha > 255.0 ? 255.0 : alpha);
}

} // namespace pellmara
