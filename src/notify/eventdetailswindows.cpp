#include "notify/eventdetailswindows.h"

#include "notify/eventtext.h"
#include "platform/jsonmembers.h"
#include "platform/log.h"

#include <stdexcept>

namespace pellmara {

std::unique_ptr<JsonEvent> ReadEventText(const std::string& eventText) {
    return std::make_unique<JsonEvent>(ParseEventText(eventText));
}

std::unique_ptr<ReminderList> ReadCalendarReminders(const std::string& eventText) {
    const nlohmann::json event = ParseEventText(eventText);
    const nlohmann::json* defaults = json_read::Array(event, "defaultReminders");
    return defaults != nullptr ? std::make_unique<JsonReminderList>(defaults) : nullptr;
}

EventDetailsWindows::EventDetailsWindows(const Translations& localization)
    : localization_(localization) {}

EventDetailsWindows::~EventDetailsWindows() = default;

EventDetailsWindow* EventDetailsWindows::Show(const std::string& calendarName, const std::string& eventText) {
    std::unique_ptr<JsonEvent> event;
    try {
        event = ReadEventText(eventText);
    } catch (const std::invalid_argument& error) {
        GetLog().Warning(std::string("Event details not shown: ") + error.what());
        return nullptr;
    }
    auto window = std::make_unique<EventDetailsWindow>(localization_);
    if (OpenUrl) {
        window->OpenUrl = OpenUrl;
    }
    window->SetEvent(calendarName, *event, ReadCalendarReminders(eventText).get());
    EventDetailsWindow* shown = window.get();
    QObject::connect(
        shown, &EventDetailsWindow::Closed, &releaseContext_, [this, shown] { Release(shown); }, Qt::QueuedConnection);
    windows_.push_back(std::move(window));
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

void EventDetailsWindows::Release(const EventDetailsWindow* window) {
    std::erase_if(windows_, [window](const std::unique_ptr<EventDetailsWindow>& held) { return held.get() == window; });
}

} // namespace pellmara
