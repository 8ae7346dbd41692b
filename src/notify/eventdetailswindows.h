#pragma once
// Opens the details window of an event from the event text its provider gives, one new window per request, and
// keeps each window until it is closed.

#include "model/jsonevent.h"
#include "notify/eventdetailswindow.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {

// The event of a provider's event text. Throws std::invalid_argument when the text is empty, not a JSON object or
// holds a date that cannot be read.
std::unique_ptr<JsonEvent> ReadEventText(const std::string& eventText);

// The calendar's own reminders that the provider adds to an event text ("defaultReminders"), or nullptr. Throws as
// ReadEventText.
std::unique_ptr<ReminderList> ReadCalendarReminders(const std::string& eventText);

class EventDetailsWindows {
public:
    explicit EventDetailsWindows(const Translations& localization);
    ~EventDetailsWindows();
    EventDetailsWindows(const EventDetailsWindows&) = delete;
    EventDetailsWindows& operator=(const EventDetailsWindows&) = delete;

    // Opens a new window with the event and the calendar's display name. A text that ReadEventText refuses opens
    // nothing and is logged; the result is the window shown, or nullptr.
    EventDetailsWindow* Show(const std::string& calendarName, const std::string& eventText);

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
