/*
 * Fills the calendar model from Google's JSON answers, from the list down to single notification
 * settings. Each constructor reads its own object and passes nested ones on to the next class.
 */
#include "providers/google/googlecalendar.h"

#include "model/jsonevent.h"
#include "platform/jsondepth.h"
#include "platform/jsonmembers.h"
#include "platform/jsonscan.h"

#include <memory>

namespace pellmara {

using namespace json_read;

GoogleNotificationSetting::GoogleNotificationSetting(const Json& notification) {
    NotificationType = Text(notification, "type");
    Method = Text(notification, "method");
}

GoogleCalendarNotifications::GoogleCalendarNotifications(const Json& settings) {
    if (const Json* notifications = Array(settings, "notifications")) {
        for (const Json& notification : *notifications) {
            // Only the NotificationSetting part of the temporary is stored, which loses nothing
            // because the derived class adds no fields.
            Notifications.Add(std::make_unique<NotificationSetting>(GoogleNotificationSetting(notification)));
        }
    }
}

GoogleCalendar::GoogleCalendar(const Json* calendar) {
    // Set ahead of the null check so that a calendar built from no object still has colours.
    BackgroundColor = "#0088aa";
    ForegroundColor = "#ffffff";
    if (calendar == nullptr) {
        return;
    }
    const Json& json = *calendar;
    Kind = Text(json, "kind");
    Etag = Text(json, "etag");
    Id = Text(json, "id");
    Summary = Text(json, "summary");
    Description = Text(json, "description");
    Location = Text(json, "location");
    TimeZone = Text(json, "timeZone");
    SummaryOverride = Text(json, "summaryOverride");
    ColorId = Text(json, "colorId");
    BackgroundColor = Text(json, "backgroundColor", "#0088aa");
    ForegroundColor = Text(json, "foregroundColor", "#ffffff");
    Hidden = Flag(json, "hidden");
    Selected = Flag(json, "selected");
    AccessRole = Text(json, "accessRole");
    Primary = Flag(json, "primary");
    Deleted = Flag(json, "deleted");
    // Without this array DefaultReminders is left untouched, whereas an empty array still creates
    // a list.
    if (const Json* reminders = Array(json, "defaultReminders")) {
        DefaultReminders = std::make_unique<ReminderList>(JsonReminderList(reminders));
    }
    if (const Json* settings = Object(json, "notificationSettings")) {
        NotificationSettings = std::make_unique<CalendarNotifications>(GoogleCalendarNotifications(*settings));
    }
}

GoogleCalendarList::GoogleCalendarList(const std::string& answer) {
    // The nesting is checked on the raw text, before the parser builds a document from it. An
    // answer without "items" then gives an empty list, not an error.
    RequireJsonNesting(answer, "the calendar list");
    const Json document = Json::parse(answer);
    if (const Json* items = Array(document, "items")) {
        for (const Json& item : *items) {
            Add(std::make_unique<GoogleCalendar>(&item));
        }
    }
}

} // namespace pellmara
