#pragma once
// The provider-neutral description of one calendar. A provider derives from these holders and fills the fields
// from its own data; nothing edits them afterwards.

#include "model/ownedlist.h"

#include <memory>
#include <string>

namespace pellmara {

class CalendarEventList;

struct Reminder {
    std::string Method; // "popup", "email", ...
    int Minutes = 0;    // lead time before the start

    bool operator==(const Reminder&) const = default;
};

// An event's reminders (UseDefault: the calendar's defaults apply instead of the items) or a calendar's defaults
// (UseDefault has no meaning there).
class ReminderList : public OwnedList<Reminder> {
public:
    bool UseDefault = false;
};

struct NotificationSetting {
    std::string NotificationType;
    std::string Method;
};

using NotificationSettingList = OwnedList<NotificationSetting>;

struct CalendarNotifications {
    NotificationSettingList Notifications;
};

class CalendarInfo {
public:
    virtual ~CalendarInfo() = default;

    std::string Kind;
    std::string Etag;
    std::string Id;
    std::string Summary;
    std::string Description;
    std::string Location;
    std::string TimeZone;
    std::string SummaryOverride;
    std::string ColorId;
    // The calendar's colour ("#rrggbb") and that of text on it, when the provider knows them; else the provider's
    // default. Only a Google calendar-list entry names them: a Google calendar, filled from the top level of its events
    // answer, always has "#0088aa" and "#ffffff"; an iCalendar calendar has none (empty). Nothing shows them yet.
    std::string BackgroundColor;
    std::string ForegroundColor;
    bool Hidden = false;
    bool Selected = false;
    std::string AccessRole;
    bool Primary = false;
    bool Deleted = false;
    std::unique_ptr<ReminderList> DefaultReminders;
    std::unique_ptr<CalendarNotifications> NotificationSettings;
    CalendarEventList* Events = nullptr; // borrowed: the owner of both sets it and outlives neither
};

using CalendarInfoList = OwnedList<CalendarInfo>;

} // namespace pellmara
