#pragma once
// Opens the details window of an event from the event text its provider gives, one new window per request, and
// keeps each window until it is closed.

#include "google/googleevent.h"
#include "notify/eventform.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {

// The event of a provider's event text. Throws std::invalid_argument when the text is empty, not a JSON object or
// holds a date that cannot be read.
std::unique_ptr<TmoGoogleEvent> ReadEventText(const std::string& eventText);

// The calendar's own reminders that the provider adds to an event text ("defaultReminders"), or nullptr. Throws as
// ReadEventText.
std::unique_ptr<TDefaultReminders> ReadCalendarReminders(const std::string& eventText);

class TmoEventWindows {
public:
    explicit TmoEventWindows(const TmoLocalization& localization);
    ~TmoEventWindows();
    TmoEventWindows(const TmoEventWindows&) = delete;
    TmoEventWindows& operator=(const TmoEventWindows&) = delete;

    // Opens a new window with the event and the calendar's display name. A text that ReadEventText refuses opens
    // nothing and is logged; the result is the window shown, or nullptr.
    TfrmEvent* Show(const std::string& calendarName, const std::string& eventText);

    const std::vector<std::unique_ptr<TfrmEvent>>& Windows() const { return windows_; }

private:
    void Release(const TfrmEvent* window);

    const TmoLocalization& localization_;
    std::vector<std::unique_ptr<TfrmEvent>> windows_;
    // Receiver of the deferred releases: a window is released after its close has been handled.
    QObject releaseContext_;
};

} // namespace pellmara
