/*
 * Creates, fills and shows a separate window for each request and owns it in windows_ until its
 * Closed signal leads to Release.
 */
#include "notify/eventdetailswindows.h"

namespace pellmara {

EventDetailsWindows::EventDetailsWindows(const Translations& localization)
    : localization_(localization) {}

EventDetailsWindows::~EventDetailsWindows() = default;

EventDetailsWindow& EventDetailsWindows::Show(const std::string& calendarName, const EventDetails& event) {
    auto window = std::make_unique<EventDetailsWindow>(localization_);
    if (OpenUrl) {
        // Copied into the window now, so a later change of OpenUrl reaches only windows opened
        // afterwards.
        window->OpenUrl = OpenUrl;
    }
    window->SetEvent(calendarName, event);
    EventDetailsWindow* shown = window.get();
    QObject::connect(
        shown, &EventDetailsWindow::Closed, &releaseContext_, [this, shown] { Release(shown); }, Qt::QueuedConnection);
    windows_.push_back(std::move(window));
    shown->show();
    shown->raise();
    shown->activateWindow();
    return *shown;
}

void EventDetailsWindows::Release(const EventDetailsWindow* window) {
    // Dropping the owning pointer destroys the window, so references returned by Show end here.
    std::erase_if(windows_, [window](const std::unique_ptr<EventDetailsWindow>& held) { return held.get() == window; });
}

} // namespace pellmara
