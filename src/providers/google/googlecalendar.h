#pragma once
// The calendar side of the model filled from the Google Calendar API v3: the calendar list, one calendar (also the
// top level of an events answer), its notification settings and reminders. Each class adds no fields to its model
// class; the parts are stored as the model classes they fill.

#include "model/calendarinfo.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellmara {

class JsonFields;

struct GoogleNotificationSetting : NotificationSetting {
    explicit GoogleNotificationSetting(const nlohmann::json& notification);
};

struct GoogleCalendarNotifications : CalendarNotifications {
    explicit GoogleCalendarNotifications(const nlohmann::json& settings);
};

// One calendar object, or none (every field keeps its default). Events is left alone. The colours are its
// "backgroundColor" and "foregroundColor", else "#0088aa" and "#ffffff": a calendar-list entry names them, the top
// level of an events answer does not.
class GoogleCalendar : public CalendarInfo {
public:
    explicit GoogleCalendar(const nlohmann::json* calendar);
};

// The calendars of a calendar-list answer's "items", in order. Throws nlohmann::json::parse_error for text that is
// not JSON.
class GoogleCalendarList : public CalendarInfoList {
public:
    explicit GoogleCalendarList(const std::string& answer);
};

} // namespace pellmara
