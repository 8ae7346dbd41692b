/*
 * Fills the calendar model from JSON. A calendar-list answer is checked for nesting depth, parsed
 * whole into a tree, and each entry of its items becomes one calendar, whose constructor builds
 * the default reminders and notification settings from the nested members. Reminders have a second
 * way in, through TJsonFields, for events that are read straight from their text; both ways must
 * fill the same fields.
 */
#include "google/googlecalendar.h"

#include "google/jsonread.h"
#include "google/jsonscan.h"
#include "platform/jsondepth.h"

#include <memory>

namespace pellmara {

using namespace json_read;

TmoGoogleReminder::TmoGoogleReminder(const Json& reminder) {
    Method = Text(reminder, "method");
    Minutes = Integer(reminder, "minutes");
}

TmoGoogleReminder::TmoGoogleReminder(TJsonFields& reminder) {
    Method = reminder.Text("method");
    Minutes = reminder.Integer("minutes");
}

TmoGoogleReminderList::TmoGoogleReminderList(TJsonFields& holder, std::string_view name) {
    if (std::optional<ondemand::array> reminders = holder.Array(name)) {
        for (ondemand::value reminder : *reminders) {
            TJsonFields fields = TJsonFields::Of(reminder);
            // The temporary is cut down to a plain TReminder, which loses nothing because the
            // mapping class has no fields of its own.
            Add(std::make_unique<TReminder>(TmoGoogleReminder(fields)));
        }
    }
}

TmoGoogleReminderList::TmoGoogleReminderList(const Json* reminders) {
    if (reminders == nullptr) {
        return;
    }
    for (const Json& reminder : *reminders) {
        Add(std::make_unique<TReminder>(TmoGoogleReminder(reminder)));
    }
}

TmoGoogleNotification::TmoGoogleNotification(const Json& notification) {
    NotificationType = Text(notification, "type");
    Method = Text(notification, "method");
}

TmoGoogleNotificationSettings::TmoGoogleNotificationSettings(const Json& settings) {
    if (const Json* notifications = Array(settings, "notifications")) {
        for (const Json& notification : *notifications) {
            Notifications.Add(std::make_unique<TNotification>(TmoGoogleNotification(notification)));
        }
    }
}

// The colours are set before the null check, so that even a calendar built from nothing can be
// drawn.
TmoGoogleCalendar::TmoGoogleCalendar(const Json* calendar) {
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
    // The fallback is given again here because the assignment would otherwise replace the default
    // set above when the answer has no colour.
    BackgroundColor = Text(json, "backgroundColor", "#0088aa");
    ForegroundColor = Text(json, "foregroundColor", "#ffffff");
    Hidden = Flag(json, "hidden");
    Selected = Flag(json, "selected");
    AccessRole = Text(json, "accessRole");
    Primary = Flag(json, "primary");
    Deleted = Flag(json, "deleted");
    // An empty array still creates a list, with no reminders in it; without the array
    // DefaultReminders is left untouched.
    if (const Json* reminders = Array(json, "defaultReminders")) {
        DefaultReminders = std::make_unique<TDefaultReminders>(TmoGoogleReminderList(reminders));
    }
    if (const Json* settings = Object(json, "notificationSettings")) {
        NotificationSettings = std::make_unique<TNotificationSettings>(TmoGoogleNotificationSettings(*settings));
    }
}

TmoGoogleCalendarList::TmoGoogleCalendarList(const std::string& answer) {
    RequireJsonNesting(answer, "the calendar list");
    // The items are reached by pointers into this tree, so it has to live until the loop has
    // copied them into calendars.
    const Json document = Json::parse(answer);
    if (const Json* items = Array(document, "items")) {
        for (const Json& item : *items) {
            Add(std::make_unique<TmoGoogleCalendar>(&item));
        }
    }
}

} // namespace pellmara
