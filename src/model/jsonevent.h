#pragma once
// The event side of the model filled from the Google Calendar API v3 events. Each class adds no fields to its model
// class; the parts are stored as the model classes they fill. The events are read straight from their text (simdjson
// On-Demand): they arrive by the thousand.

#include "model/calendarevent.h"
#include "model/calendareventlist.h"
#include "model/eventparts.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellmara {

class JsonFields;

struct JsonReminder : Reminder {
    explicit JsonReminder(const nlohmann::json& reminder);
    explicit JsonReminder(JsonFields& reminder);
};

// The reminders of an array (empty without one); UseDefault stays false here.
class JsonReminderList : public ReminderList {
public:
    explicit JsonReminderList(const nlohmann::json* reminders);
    // The array is the holder's member of that name, as an event read from its text carries it.
    JsonReminderList(JsonFields& holder, std::string_view name);
};

struct JsonPerson : EventPerson {
    explicit JsonPerson(JsonFields& creator);
};

struct JsonOrganizer : JsonPerson {
    using JsonPerson::JsonPerson;
};

// "date" (all day, 00:00 local time) and/or "dateTime" (converted to local time); either fills both.
struct JsonTime : EventTime {
    explicit JsonTime(JsonFields& start);
};

struct JsonEnd : JsonTime {
    using JsonTime::JsonTime;
};

struct JsonOriginalStart : JsonTime {
    using JsonTime::JsonTime;
};

// Every line of the event's "recurrence" (RRULE, EXDATE, RDATE), in order; none without the array.
struct JsonRecurrence : RecurrenceLines {
    explicit JsonRecurrence(JsonFields& event);
};

struct JsonAttendee : Attendee {
    explicit JsonAttendee(JsonFields& attendee);
};

struct JsonSource : EventSource {
    explicit JsonSource(JsonFields& source);
};

class JsonEvent : public CalendarEvent {
public:
    // Throws std::invalid_argument naming the event when one of its date-time texts is malformed.
    explicit JsonEvent(const nlohmann::json& event);
    // The event of an object being read from its text, sharing the parts it has alike with the other events read
    // with parts; throws as the constructors do.
    static std::unique_ptr<JsonEvent> FromFields(JsonFields& event, EventParts& parts);
    // Reads one event object's text; throws nlohmann::json::parse_error for text that is not JSON.
    explicit JsonEvent(const std::string& text);

protected:
    // For a mapping of another source that fills the fields itself.
    JsonEvent() = default;

private:
    void Read(JsonFields& event, EventParts& parts);
    void ReadMembers(JsonFields& event, EventParts& parts);
};

// The events of an events document's "items", in order. Throws nlohmann::json::parse_error for text that is not
// JSON; an event that cannot be read (a malformed date-time) is left out with a warning in the log.
class JsonEventList : public CalendarEventList {
public:
    JsonEventList() = default;
    explicit JsonEventList(const std::string& document);
};

// Reads events one JSON object text after another with one parser, as a list built from stored events does; the
// events read share the parts they have alike (see EventParts).
class JsonEventReader {
public:
    JsonEventReader();
    ~JsonEventReader();
    JsonEventReader(const JsonEventReader&) = delete;
    JsonEventReader& operator=(const JsonEventReader&) = delete;

    // Throws std::invalid_argument naming the event when one of its date-time texts is malformed, and
    // std::runtime_error naming what failed for text that is no JSON.
    std::unique_ptr<JsonEvent> Read(std::string_view text);

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

} // namespace pellmara
