/*
 * Turns a reminder into a D-Bus notification and handles the user's answer to it. Show asks for
 * the server's capabilities, that reply leads to Send, and the reply to Notify brings the id under
 * which the reminder is kept in shown_. ActionInvoked takes the entry out by that id, then either
 * starts a timer that leads back to Show or hands the event to OnOpenEvent. An error reply to
 * either call goes to OnUndelivered instead.
 */
#include "notify/desktopnotifications.h"

#include "notify/reminderpopups.h"
#include "platform/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>
#include <stdexcept>

namespace pellmara {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kApplicationName = "Pellmara";
constexpr const char* kDesktopEntry = "org.pellmara.Pellmara";
constexpr unsigned char kNormalUrgency = 1;
constexpr int kNeverExpires = 0;

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Runs done with the finished call, on the watcher's thread, then lets the watcher go.
void WhenFinished(const QDBusPendingCall& call, QObject* context, std::function<void(QDBusPendingCallWatcher&)> done) {
    // The context owns the watcher, so if the context is destroyed before the reply arrives, done
    // never runs with a dangling this.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         done(*finished);
                         // The watcher is still emitting its signal here, so it cannot be deleted
                         // on the spot.
                         finished->deleteLater();
                     });
}

} // namespace

DesktopNotifications::DesktopNotifications(const Translations& localization, QDBusConnection bus)
    : localization_(localization)
    , bus_(std::move(bus)) {
    StartTimer = [](QObject& context, std::chrono::milliseconds time, std::function<void()> action) {
        QTimer::singleShot(time, &context, std::move(action));
    };
    // The slots are looked up by these strings at run time: renaming one or changing its
    // parameters still compiles but cuts off the signal.
    bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(NotificationClosed(uint, uint)));
}

void DesktopNotifications::Show(TDateTime occurrenceStart, const EventDetails& event, const std::string& calendarName) {
    const Reminder reminder{occurrenceStart, event, calendarName};
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    // The lambda holds its own copy of the reminder, since Show has returned and its reference
    // arguments may be gone when the reply comes.
    WhenFinished(bus_.asyncCall(ask), this, [this, reminder](QDBusPendingCallWatcher& call) {
        const QDBusPendingReply<QStringList> capabilities = call;
        if (capabilities.isError()) {
            GetLog().Debug("no notification server: " + capabilities.error().message().toStdString());
            Undelivered(reminder);
            return;
        }
        Send(reminder, capabilities.value());
    });
}

void DesktopNotifications::Send(const Reminder& reminder, const QStringList& capabilities) {
    const PopupTexts texts = PopupTextsOf(reminder.event);
    const LocaleTexts& words = localization_.Texts();
    QString body =
        ToQString(PopupDateText(reminder.start, WithMonthNamesOf(DefaultFormatSettings(), localization_.Id())));
    if (!texts.Description.empty()) {
        body += "\n" + ToQString(texts.Description);
    }
    // A server that reads markup in the body would take the event's own text for markup.
    if (capabilities.contains("body-markup")) {
        // Escaping follows the joining, so the date and the description are each escaped exactly
        // once.
        body = body.toHtmlEscaped();
    }
    QStringList actions;
    if (capabilities.contains("actions")) {
        const std::string snooze =
            FormatText(words.snoozeFor, localization_.CountText(words.Plurals.snoozeMinutes, kSnoozeTime.count()));
        // A flat list of key and label pairs; the key comes back in ActionInvoked. "default"
        // stands for a click on the notification itself. "dismiss" has no branch there, as
        // forgetting and closing the notification is all it needs.
        actions = {"default", ToQString(words.btnOpenEvent), "snooze",  ToQString(snooze),
                   "open",    ToQString(words.btnOpenEvent), "dismiss", ToQString(words.btnDismiss)};
    }
    QVariantMap hints;
    hints["desktop-entry"] = kDesktopEntry;
    // An unsigned char travels as a D-Bus byte, the type this hint must have; an int would not.
    hints["urgency"] = QVariant::fromValue(kNormalUrgency);
    // The program plays its own reminder sound.
    hints["suppress-sound"] = true;
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The order and types of these arguments form the signature of Notify. 0U replaces no earlier
    // notification, so a snoozed reminder returns as a new one.
    notify << QString(kApplicationName) << 0U << QString(kDesktopEntry) << ToQString(texts.Summary) << body << actions
           << hints << kNeverExpires;
    WhenFinished(bus_.asyncCall(notify), this, [this, reminder](QDBusPendingCallWatcher& call) {
        const QDBusPendingReply<uint> id = call;
        if (id.isError()) {
            GetLog().Warning("the notification server refused a reminder: " + id.error().message().toStdString());
            Undelivered(reminder);
            return;
        }
        shown_[id.value()] = reminder;
        // The map is sorted by id, so the entry dropped is the lowest id, the oldest while the
        // server counts upwards. The 257th entry pushes out one and leaves 256.
        if (shown_.size() > kMaxShown) {
            shown_.erase(shown_.begin());
        }
        if (OnShown) {
            OnShown();
        }
    });
}

void DesktopNotifications::Undelivered(const Reminder& reminder) const {
    if (OnUndelivered) {
        OnUndelivered(reminder.start, reminder.event, reminder.calendarName);
    }
}

void DesktopNotifications::ActionInvoked(uint id, const QString& key) {
    const auto found = shown_.find(id);
    if (found == shown_.end()) {
        return; // another program's notification, or one forgotten
    }
    // Copied before the erase, which destroys the stored reminder. With the entry gone, a second
    // action for the same id is ignored.
    const Reminder reminder = found->second;
    shown_.erase(found);
    // A server may keep a notification whose action was chosen (a resident one).
    Close(id);
    if (key == "snooze") {
        // Until the timer fires, only this lambda holds the reminder; Show then asks for the
        // capabilities afresh.
        StartTimer(*this, kSnoozeTime,
                   [this, reminder] { Show(reminder.start, reminder.event, reminder.calendarName); });
    } else if ((key == "open" || key == "default") && OnOpenEvent) {
        OnOpenEvent(reminder.calendarName, reminder.event);
    }
}

void DesktopNotifications::NotificationClosed(uint id, uint /*reason*/) {
    // Erasing an id that is not in the map does nothing, so other programs' notifications need no
    // check.
    shown_.erase(id);
}

void DesktopNotifications::Close(uint id) {
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    close << id;
    bus_.asyncCall(close);
}

} // namespace pellmara
