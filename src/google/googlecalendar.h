#pragma once
// The calendar side of the model filled from the Google Calendar API v3: the calendar list, one calendar (also the
// top level of an events answer), its notification settings and reminders. Each class adds no fields to its model
// class; the parts are stored as the model classes they fill.

#include "model/calendar.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellmara {

class TJsonFields;

struct TmoGoogleReminder : TReminder {
    explicit TmoGoogleReminder(const nlohmann::json& reminder);
    explicit TmoGoogleReminder(TJsonFields& reminder);
};

// The reminders of an array (empty without one); UseDefault stays false here.
class TmoGoogleReminderList : public TDefaultReminders {
public:
    explicit TmoGoogleReminderList(const nlohmann::json* reminders);
    // The array is the holder's member of that name, as an event read from its text carries it.
    TmoGoogleReminderList(TJsonFields& holder, std::string_view name);
};

struct TmoGoogleNotification : TNotification {
    explicit TmoGoogleNotification(const nlohmann::json& notification);
};

struct TmoGoogleNotificationSettings : TNotificationSettings {
    explicit TmoGoogleNotificationSettings(const nlohmann::json& settings);
};

// One calendar object, or none (every field keeps its default). Events is left alone.
class TmoGoogleCalendar : public TCalendar {
public:
    explicit TmoGoogleCalendar(const nlohmann::json* calendar);
};

// The calendars of a calendar-list answer's "items", in order. Throws nlohmann::json::parse_error for text that is
// not JSON.
class TmoGoogleCalendarList : public TCalendarList {
public:
    explicit TmoGoogleCalendarList(const std::string& answer);
};

} // namespace pellmara
