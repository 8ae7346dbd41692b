#pragma once
// Reminders as notifications of the desktop's notification server (org.freedesktop.Notifications on the session
// bus): the event's title, and the date and time of the occurrence over its description, with Snooze, Open and
// Dismiss where the server offers actions and a plain notification where it does not. Banners may vanish unseen,
// so the program's own popups stay the default and this is the user's choice.

#include "model/eventdetails.h"
#include "platform/datetime.h"
#include "settings/translations.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace pellmara {

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    // How long Snooze puts a reminder off.
    static constexpr std::chrono::minutes kSnoozeTime{5};
    // Notifications still answered to; beyond it the oldest are forgotten (a server need not say it closed one).
    static constexpr std::size_t kMaxShown = 256;

    // The localization is borrowed and outlives the object.
    DesktopNotifications(const Translations& localization, QDBusConnection bus);

    // Asks the server for its capabilities, then sends the notification; both without waiting. Its "Open" names the
    // calendar.
    void Show(TDateTime occurrenceStart, const EventDetails& event, const std::string& calendarName = {});

    // The server took a notification (also one back from a snooze).
    std::function<void()> OnShown;
    // No server answered, or it refused: the caller shows the reminder another way.
    std::function<void(TDateTime occurrenceStart, const EventDetails& event, const std::string& calendarName)>
        OnUndelivered;
    // "Open" (or a click on the notification), with the calendar's name and the event it was made from.
    std::function<void(const std::string& calendarName, const EventDetails& event)> OnOpenEvent;
    // Runs the action once the time has passed, unless the context is gone by then; tests replace it.
    std::function<void(QObject& context, std::chrono::milliseconds time, std::function<void()> action)> StartTimer;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    struct Reminder {
        TDateTime start = 0;
        EventDetails event;
        std::string calendarName;
    };
    void Send(const Reminder& reminder, const QStringList& capabilities);
    void Close(uint id);
    void Undelivered(const Reminder& reminder) const;

    const Translations& localization_;
    QDBusConnection bus_;
    std::map<uint, Reminder> shown_;
};

} // namespace pellmara
