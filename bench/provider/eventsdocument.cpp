/*
 * Builds the JSON text of a Google Calendar event list with a chosen number of made-up events, as
 * input for benchmarks. Each event follows from its index and today's date, so the text is the
 * same throughout a day but moves on with the calendar. The event objects are gathered in an array
 * first, which is then moved into the enclosing list and written out as indented text.
 */
#include "eventsdocument.h"

#include "platform/datetime.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace pellmara {

namespace {

// The text carries no UTC offset; the timeZone member written beside it says which zone it is in.
// Seconds are written as zero.
std::string LocalDateTimeText(TDateTime moment) {
    const DateParts date = DecodeDate(moment);
    const TimeParts time = DecodeTime(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", date.year, date.month, date.day, time.hour,
                  time.minute);
    return text;
}

} // namespace

std::string EventsDocument(int count) {
    using Json = nlohmann::ordered_json;
    const TDateTime today = DateOf(Now());
    Json items = Json::array();
    for (int n = 0; n < count; ++n) {
        // Whole numbers added to the date are days. Event 75 falls 15 days from today at 13:00. As
        // 10 divides 60, events sharing a day also share their hour: 15, 75 and 135 coincide. With
        // 10 000 events, today holds 167, all at 8:00.
        const TDateTime start = today + n % 60 + EncodeTime(8 + n % 10, 0, 0);
        Json event = {{"kind", "calendar#event"},
                      {"etag", "\"3" + std::to_string(n) + "\""},
                      {"id", "event" + std::to_string(n)},
                      {"status", "confirmed"},
                      {"htmlLink", "https://www.google.com/calendar/event?eid=event" + std::to_string(n)},
                      {"created", "2023-01-02T09:00:00.000Z"},
                      {"updated", "2023-01-02T09:30:00.000Z"},
                      {"summary", "Event " + std::to_string(n)},
                      {"description", std::string(200, 'x')},
                      {"creator", {{"email", "user@example.com"}, {"self", true}}},
                      {"organizer", {{"email", "user@example.com"}, {"self", true}}},
                      {"start", {{"dateTime", LocalDateTimeText(start)}, {"timeZone", "Europe/Berlin"}}},
                      {"end", {{"dateTime", LocalDateTimeText(start + kOneHour)}, {"timeZone", "Europe/Berlin"}}},
                      {"iCalUID", "event" + std::to_string(n) + "@google.com"},
                      {"sequence", 0}};
        if (n % 10 == 0) {
            event["recurrence"] = Json::array({"RRULE:FREQ=WEEKLY"});
        }
        // Every third event brings its own 30-minute popup; the others defer to the list's
        // defaultReminders of 10 minutes below.
        event["reminders"] = n % 3 == 0 ? Json{{"useDefault", false},
                                               {"overrides", Json::array({{{"method", "popup"}, {"minutes", 30}}})}}
                                        : Json{{"useDefault", true}};
        items.push_back(std::move(event));
    }
    const Json document = {{"kind", "calendar#events"},
                           {"summary", "Work"},
                           {"updated", "2024-02-01T08:00:00.000Z"},
                           {"timeZone", "Europe/Berlin"},
                           {"accessRole", "owner"},
                           {"defaultReminders", Json::array({{{"method", "popup"}, {"minutes", 10}}})},
                           {"items", std::move(items)}};
    return document.dump(2);
}

} // namespace pellmara
