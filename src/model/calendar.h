#pragma once
// The provider-neutral description of one calendar. A provider derives from these holders and fills the fields
// from its own data; nothing edits them afterwards.

#include "model/ownedlist.h"

#include <memory>
#include <string>

namespace pellmara {

class TEventList;

struct TReminder {
    std::string Method; // "popup", "email", ...
    int Minutes = 0;    // lead time before the start

    bool operator==(const TReminder&) const = default;
};

// An event's reminders (UseDefault: the calendar's defaults apply instead of the items) or a calendar's defaults
// (UseDefault has no meaning there).
class TDefaultReminders : public TOwnedList<TReminder> {
public:
    bool UseDefault = false;
};

struct TNotification {
    std::string NotificationType;
    std::string Method;
};

using TNotifications = TOwnedList<TNotification>;

struct TNotificationSettings {
    TNotifications Notifications;
};

class TCalendar {
public:
    virtual ~TCalendar() = default;

    std::string Kind;
    std::string Etag;
    std::string Id;
    std::string Summary;
    std::string Description;
    std::string Location;
    std::string TimeZone;
    std::string SummaryOverride;
    std::string ColorId;
    std::string BackgroundColor;
    std::string ForegroundColor;
    bool Hidden = false;
    bool Selected = false;
    std::string AccessRole;
    bool Primary = false;
    bool Deleted = false;
    std::unique_ptr<TDefaultReminders> DefaultReminders;
    std::unique_ptr<TNotificationSettings> NotificationSettings;
    TEventList* Events = nullptr; // borrowed: the owner of both sets it and outlives neither
};

using TCalendarList = TOwnedList<TCalendar>;

} // namespace pellmara
