/*
 * Ties the calendar providers to the settings and the windows. Create builds the settings, the
 * localization and the windows in that order and loads the providers last, because each provider
 * is at once asked for the days the window's grid shows. Requests take their range from that grid,
 * and the answers come back through ReceiveEvents into the same grid. Alarms and opened events go
 * the other way round: the provider is looked up by calendar id and asked for the details, which
 * go to the windows.
 */
#include "core/core.h"

#include "core/pluginmessages.h"
#include "platform/log.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace pellmara {

std::shared_ptr<TmoCore> TmoCore::Create(CoreParts parts) {
    if (!parts.makeWindows) {
        throw std::invalid_argument("the core needs a maker of its windows");
    }
    // Taken out first because the next line moves the rest of parts away, while the maker can run
    // only once the core exists.
    auto makeWindows = std::move(parts.makeWindows);
    auto core = std::make_shared<TmoCore>(Passkey{}, std::move(parts));
    core->windows_ = makeWindows(*core);
    if (!core->windows_) {
        throw std::invalid_argument("the maker of the core's windows made none");
    }
    // Cannot move into the constructor: shared_from_this works only once a shared_ptr owns the
    // core.
    core->LoadPlugins();
    GetLog().Debug(core->settings_->FileVersion());
    return core;
}

TmoCore::TmoCore(Passkey, CoreParts parts)
    : clock_(std::move(parts.clock))
    , registry_(std::move(parts.plugins))
    , settings_(std::make_unique<TmoSettings>(std::move(parts.locations)))
    , localization_(std::make_unique<TmoLocalization>(*settings_)) {}

TmoCore::~TmoCore() {
    // The providers and the windows borrow the localization and the settings, so they go first.
    plugins_.clear();
    windows_.reset();
    localization_.reset();
    settings_.reset();
}

// Rebuilds the whole list, so pointers from an earlier FindPlugin no longer belong to it. A
// calendar whose type yields no provider is skipped and the others still load.
void TmoCore::LoadPlugins() {
    GetLog().Info("Begin Clear");
    plugins_.clear();
    GetLog().Info("End Clear");
    for (const auto& calendar : settings_->Calendars()) {
        GetLog().Info(calendar->calendarid);
        auto plugin = registry_.Create(calendar->type, shared_from_this());
        if (!plugin) {
            continue;
        }
        plugin->ApplySettings(BuildCalendarSettingsMessage(*calendar));
        // The provider joins the list only afterwards; an answer given inside Request still
        // arrives, as ReceiveEvents needs no lookup.
        RequestShownDays(*plugin);
        plugins_.push_back(std::move(plugin));
    }
}

std::shared_ptr<ICalendarPlugin> TmoCore::FindPlugin(const std::string& calendarId) const {
    for (const auto& plugin : plugins_) {
        if (plugin->GetId() == calendarId) {
            return plugin;
        }
    }
    return nullptr;
}

// Adds to what the grid already holds and repaints once after the whole batch, even an empty one.
void TmoCore::ReceiveEvents(const std::string& calendarId, const std::string& events) {
    GetLog().Debug("Start Load Event: " + calendarId);
    TmoMonthGrid& grid = windows_->Grid();
    for (const TminiEvent& event : ReadEventMessages(calendarId, events)) {
        grid.AddEvent(event);
    }
    windows_->RepaintCalendar();
}

void TmoCore::ReceiveAlarm(const std::string& calendarId, const std::string& eventId, TDateTime /*alarmTime*/,
                           TDateTime occurrenceStart) {
    GetLog().Debug("Alarm - " + calendarId + ": " + eventId);
    const auto plugin = FindPlugin(calendarId);
    // An alarm for a calendar no longer loaded is dropped.
    if (!plugin) {
        return;
    }
    windows_->ShowNotification(occurrenceStart, plugin->GetEvent(eventId));
}

void TmoCore::ReceiveStatus(const std::string& /*calendarId*/, const std::string& /*status*/) {}

void TmoCore::ReceiveError(const std::string& calendarId, const std::string& message) {
    GetLog().Error(calendarId + ": " + message);
}

void TmoCore::Shutdown() {
    GetLog().Info("Done");
    plugins_.clear();
}

void TmoCore::RequestShownDays(ICalendarPlugin& plugin) {
    const TmoMonthGrid& grid = windows_->Grid();
    plugin.Request(MessageDateText(grid.FirstShownDate()), MessageDateText(grid.LastShownDate()));
}

void TmoCore::ChangeSelectedDate() {
    GetLog().Debug("OnChangeSelectedDate");
    // A provider may call back into the core while answering; the list it sees must not change under the loop.
    const auto plugins = plugins_;
    for (const auto& plugin : plugins) {
        RequestShownDays(*plugin);
    }
}

void TmoCore::ShowCalendar() {
    GetLog().Debug("-- Begin Show Form");
    TmoMonthGrid& grid = windows_->Grid();
    // The grid must move to today before ChangeSelectedDate, which reads the range to request from
    // it.
    grid.SetDate(clock_->Now());
    grid.RebuildGrid();
    grid.RefreshTexts();
    windows_->RepaintCalendar();
    ChangeSelectedDate();
    windows_->ShowCalendar();
    GetLog().Debug("-- End Show Form");
}

void TmoCore::ShowEventDetails(const std::string& calendarId, const std::string& eventId) {
    const auto plugin = FindPlugin(calendarId);
    if (!plugin) {
        return;
    }
    windows_->ShowEventDetails(settings_->GetCalendarName(calendarId), plugin->GetEvent(eventId));
}

void TmoCore::SettingsApplied() {
    windows_->ApplyAppearance(TransparencyToAlpha(settings_->Common().Transparency()));
    // Set before TranslateMenus, which re-reads the captions in the new language.
    localization_->SetLanguage(settings_->Common().Language());
    LoadPlugins();
    windows_->TranslateMenus();
}

void TmoCore::CloseApplication() {
    GetLog().Info("Close Application");
    Shutdown();
    windows_->TerminateApplication();
}

// Percent to alpha: 50 gives 127.5, cut to 127; 120 gives 306, held at 255.
std::uint8_t TmoCore::TransparencyToAlpha(std::uint8_t transparency) {
    // A file may hold more than 100 %; the opacity stops at fully opaque instead of wrapping round.
    const double alpha = std::trunc(transparency * 255.0 / 100.0);
    return static_cast<std::uint8_t>(alpha > 255.0 ? 255.0 : alpha);
}

} // namespace pellmara
