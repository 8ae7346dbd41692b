#pragma once
// The event side of the model filled from the Google Calendar API v3 events, and one event written back as JSON that
// the same constructor reads again. Each class adds no fields to its model class; the parts are stored as the model
// classes they fill. The events are read straight from their text (simdjson On-Demand): they arrive by the thousand.

#include "google/googlecalendar.h"
#include "model/event.h"
#include "model/eventlist.h"
#include "model/eventparts.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellmara {

class TJsonFields;

struct TmoGoogleCreator : TCreator {
    explicit TmoGoogleCreator(TJsonFields& creator);
};

struct TmoGoogleOrganizer : TmoGoogleCreator {
    using TmoGoogleCreator::TmoGoogleCreator;
};

// "date" (all day, 00:00 local time) and/or "dateTime" (converted to local time); either fills both.
struct TmoGoogleStart : TStart {
    explicit TmoGoogleStart(TJsonFields& start);
};

struct TmoGoogleEnd : TmoGoogleStart {
    using TmoGoogleStart::TmoGoogleStart;
};

struct TmoGoogleOriginalStartTime : TmoGoogleStart {
    using TmoGoogleStart::TmoGoogleStart;
};

// Every line of the event's "recurrence" (RRULE, EXDATE, RDATE), in order; none without the array.
struct TmoGoogleReccurence : TRecurrence {
    explicit TmoGoogleReccurence(TJsonFields& event);
};

struct TmoGoogleAttendees : TAttendees {
    explicit TmoGoogleAttendees(TJsonFields& attendee);
};

struct TmoGoogleSource : TSource {
    explicit TmoGoogleSource(TJsonFields& source);
};

class TmoGoogleEvent : public TEvent {
public:
    // Throws std::invalid_argument naming the event when one of its date-time texts is malformed.
    explicit TmoGoogleEvent(const nlohmann::json& event);
    // The event of an object being read from its text, sharing the parts it has alike with the other events read
    // with parts; throws as the constructors do.
    static std::unique_ptr<TmoGoogleEvent> FromFields(TJsonFields& event, TEventParts& parts);
    // Reads the text of ToJson (or any one event object); throws nlohmann::json::parse_error for text that is not
    // JSON.
    explicit TmoGoogleEvent(const std::string& text);

    // kind, etag, id, status, htmlLink, created, updated, summary, start, end, iCalUID, location, sequence,
    // description, transparency and reminders, as compact JSON. An all-day start and end are dates, a timed one a
    // moment with its zone.
    std::string ToJson() const override;
    // The same with start and end moved to the occurrence that starts at that local moment (that day when all-day).
    std::string OccurrenceJson(TDateTime occurrenceStart) const override;

protected:
    // For a mapping of another source that fills the fields itself and writes the same text.
    TmoGoogleEvent() = default;

private:
    void Read(TJsonFields& event, TEventParts& parts);
    void ReadMembers(TJsonFields& event, TEventParts& parts);
    std::string Write(const TStart* start, const TStart* end) const;
};

// The events of an events document's "items", in order. Throws nlohmann::json::parse_error for text that is not
// JSON; an event that cannot be read (a malformed date-time) is left out with a warning in the log.
class TmoGoogleEventList : public TEventList {
public:
    TmoGoogleEventList() = default;
    explicit TmoGoogleEventList(const std::string& document);
};

// Reads events one JSON object text after another with one parser, as a list built from stored events does; the
// events read share the parts they have alike (see TEventParts).
class TGoogleEventReader {
public:
    TGoogleEventReader();
    ~TGoogleEventReader();
    TGoogleEventReader(const TGoogleEventReader&) = delete;
    TGoogleEventReader& operator=(const TGoogleEventReader&) = delete;

    // Throws std::invalid_argument naming the event when one of its date-time texts is malformed, and
    // std::runtime_error naming what failed for text that is no JSON.
    std::unique_ptr<TmoGoogleEvent> Read(std::string_view text);

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

} // namespace pellmara
