#pragma once
// Opens the details window of an event as its provider gives it, one new window per request, and keeps each window
// until it is closed.

#include "model/eventdetails.h"
#include "notify/eventdetailswindow.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {

class EventDetailsWindows {
public:
    explicit EventDetailsWindows(const Translations& localization);
    ~EventDetailsWindows();
    EventDetailsWindows(const EventDetailsWindows&) = delete;
    EventDetailsWindows& operator=(const EventDetailsWindows&) = delete;

    // Opens a new window with the event and the calendar's display name; the result is the window shown.
    EventDetailsWindow& Show(const std::string& calendarName, const EventDetails& event);

    const std::vector<std::unique_ptr<EventDetailsWindow>>& Windows() const { return windows_; }

    // What the windows open addresses with (see EventDetailsWindow::OpenUrl); unset keeps theirs.
    std::function<bool(const std::string& url)> OpenUrl;

private:
    void Release(const EventDetailsWindow* window);

    const Translations& localization_;
    std::vector<std::unique_ptr<EventDetailsWindow>> windows_;
    // Receiver of the deferred releases: a window is released after its close has been handled.
    QObject releaseContext_;
};

} // namespace pellmara
