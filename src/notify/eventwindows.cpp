/*
 * Reads an event text into an event and its calendar's reminders, and shows them in windows that
 * this code owns. A window's Closed signal leads, through the event queue, to Release, which
 * destroys it.
 */
#include "notify/eventwindows.h"

#include "google/googlecalendar.h"
#include "google/jsonread.h"
#include "notify/eventtext.h"
#include "platform/log.h"

#include <stdexcept>

namespace pellmara {

std::unique_ptr<TmoGoogleEvent> ReadEventText(const std::string& eventText) {
    return std::make_unique<TmoGoogleEvent>(ParseEventText(eventText));
}

std::unique_ptr<TDefaultReminders> ReadCalendarReminders(const std::string& eventText) {
    const nlohmann::json event = ParseEventText(eventText);
    const nlohmann::json* defaults = json_read::Array(event, "defaultReminders");
    return defaults != nullptr ? std::make_unique<TmoGoogleReminderList>(defaults) : nullptr;
}

// The localization is held by reference and must outlive this object and its windows' creation.
TmoEventWindows::TmoEventWindows(const TmoLocalization& localization)
    : localization_(localization) {}

TmoEventWindows::~TmoEventWindows() = default;

TfrmEvent* TmoEventWindows::Show(const std::string& calendarName, const std::string& eventText) {
    std::unique_ptr<TmoGoogleEvent> event;
    try {
        event = ReadEventText(eventText);
    } catch (const std::invalid_argument& error) {
        GetLog().Warning(std::string("Event details not shown: ") + error.what());
        return nullptr;
    }
    auto window = std::make_unique<TfrmEvent>(localization_);
    // ReadCalendarReminders parses the text anew; the reminders it returns live only until this
    // statement ends, and the event until Show returns.
    window->SetEvent(calendarName, *event, ReadCalendarReminders(eventText).get());
    TfrmEvent* shown = window.get();
    // The receiver is releaseContext_, declared after windows_ and so destroyed first: once it is
    // gone, no queued release can reach this object.
    QObject::connect(
        shown, &TfrmEvent::Closed, &releaseContext_, [this, shown] { Release(shown); }, Qt::QueuedConnection);
    windows_.push_back(std::move(window));
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

// The address is only compared, so a window no longer held changes nothing.
void TmoEventWindows::Release(const TfrmEvent* window) {
    std::erase_if(windows_, [window](const std::unique_ptr<TfrmEvent>& held) { return held.get() == window; });
}

} // namespace pellmara
