/*
 * Fills calendar events from JSON text, taking the members straight from the text instead of
 * building a tree first. ReadObjectText opens the top-level object and hands its fields to a
 * callback, which leads to JsonEvent::Read for one event or for each item of a list. Creators,
 * organizers and reminders pass through an EventParts, so that events read with the same one share
 * equal parts. Broken JSON ends the whole reading, while a malformed moment fails just its event,
 * which a list then leaves out.
 */
#include "model/jsonevent.h"

#include "platform/isodatetime.h"
#include "platform/jsondepth.h"
#include "platform/jsonmembers.h"
#include "platform/jsonscan.h"
#include "platform/log.h"

#include <memory>
#include <stdexcept>

namespace pellmara {

JsonReminder::JsonReminder(const json_read::Json& reminder) {
    Method = json_read::Text(reminder, "method");
    Minutes = json_read::Integer(reminder, "minutes");
}

// The same mapping as above for a reminder still being read from its text; a member added to one
// constructor belongs in the other too.
JsonReminder::JsonReminder(JsonFields& reminder) {
    Method = reminder.Text("method");
    Minutes = reminder.Integer("minutes");
}

JsonReminderList::JsonReminderList(JsonFields& holder, std::string_view name) {
    if (std::optional<ondemand::array> reminders = holder.Array(name)) {
        for (ondemand::value reminder : *reminders) {
            JsonFields fields = JsonFields::Of(reminder);
            // Cutting the object down to a plain Reminder loses nothing, because JsonReminder adds
            // no fields.
            Add(std::make_unique<Reminder>(JsonReminder(fields)));
        }
    }
}

JsonReminderList::JsonReminderList(const json_read::Json* reminders) {
    if (reminders == nullptr) {
        return;
    }
    for (const json_read::Json& reminder : *reminders) {
        Add(std::make_unique<Reminder>(JsonReminder(reminder)));
    }
}

namespace {

// An absent member has to come out as 0: JsonTime tells by that which of its two members was
// given.
TDateTime Moment(JsonFields& holder, std::string_view name) {
    return IsoTextToDateTime(holder.Text(name));
}

// Text that simdjson refused: nlohmann's error for text that is no JSON at all, as callers expect of a parser;
// otherwise what simdjson found, naming what was read.
[[noreturn]] void ThrowUnreadable(const std::string& what, std::string_view text,
                                  const simdjson::simdjson_error& error) {
    // Parsed for its exception alone: text that is not JSON leaves here as a parse_error, so the
    // line below is reached only by text that nlohmann accepts.
    [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end());
    throw std::runtime_error(what + " cannot be read: " + error.what());
}

// Reads one JSON text whose top level is an object (a text of another JSON type has no members) with read.
template <typename Read>
void ReadObjectText(JsonTextWalk& walk, std::string_view text, const std::string& what, Read&& read) {
    try {
        std::optional<ondemand::object> object = walk.TopObject(text);
        if (!object) {
            // Rare enough to be checked by the parser that reports what is wrong with a text that is no JSON.
            [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end());
        }
        // Valid JSON of another type, such as [], is no error: the callback still runs, finds no
        // members and leaves the defaults.
        JsonFields fields = object ? JsonFields(*object) : JsonFields();
        // On-Demand checks the text while it is walked, so a fault far into it shows up only
        // during this call, when some fields are already filled. That is why the call stands
        // inside the try.
        read(fields);
    } catch (const simdjson::simdjson_error& error) {
        ThrowUnreadable(what, text, error);
    }
}

// The address of the conference's first video entry point; empty without one.
std::string VideoEntryPoint(JsonFields& conference) {
    std::string link;
    if (std::optional<ondemand::array> entryPoints = conference.Array("entryPoints")) {
        for (ondemand::value entryPoint : *entryPoints) {
            JsonFields fields = JsonFields::Of(entryPoint);
            // The first link found is kept. A video entry without a "uri" leaves the link empty,
            // so a later video entry can still supply it.
            if (link.empty() && fields.Text("entryPointType") == "video") {
                link = fields.Text("uri");
            }
        }
    }
    return link;
}

} // namespace

JsonPerson::JsonPerson(JsonFields& creator) {
    Id = creator.Text("id");
    Email = creator.Text("email");
    DisplayName = creator.Text("displayName");
    IsSelf = creator.Flag("self", true);
}

JsonTime::JsonTime(JsonFields& start) {
    Date = Moment(start, "date");
    const std::string dateTime = start.Text("dateTime");
    DateTime = IsoTextToDateTime(dateTime);
    // The instant itself: a local moment cannot tell the two passes of an hour repeated in autumn.
    UtcSeconds = IsoTextToUtcSeconds(dateTime);
    // Must be decided before the gaps are filled below, after which neither value is 0 if one was
    // given. With only "date", read as 45000, DateTime is 0 here: AllDay is set and DateTime
    // becomes 45000. With only "dateTime", read as 45000.5, Date becomes 45000.5 and AllDay stays
    // false. With neither, both stay 0 and AllDay is false.
    AllDay = Date != 0 && DateTime == 0;
    if (Date == 0) {
        Date = DateTime;
    }
    if (DateTime == 0) {
        DateTime = Date;
    }
    TimeZone = start.Text("timeZone");
}

JsonRecurrence::JsonRecurrence(JsonFields& event) {
    if (std::optional<ondemand::array> recurrence = event.Array("recurrence")) {
        for (ondemand::value line : *recurrence) {
            std::string_view text;
            const simdjson::error_code error = line.get_string().get(text);
            // An entry that is not a string is skipped; another error is thrown, since the text
            // itself is then unreadable.
            ThrowUnlessMistyped(error);
            if (error == simdjson::SUCCESS) {
                // Copied into a string of its own, because the view points into the parser's
                // buffer, which the event outlives.
                Lines.emplace_back(text);
            }
        }
    }
}

JsonAttendee::JsonAttendee(JsonFields& attendee) {
    Id = attendee.Text("id");
    Email = attendee.Text("email");
    DisplayName = attendee.Text("displayName");
    IsOrganizer = attendee.Flag("organizer");
    IsSelf = attendee.Flag("self");
    IsResource = attendee.Flag("resource");
    IsOptional = attendee.Flag("optional");
    Comment = attendee.Text("comment");
}

JsonSource::JsonSource(JsonFields& source) {
    Url = source.Text("url");
    Title = source.Text("title");
}

std::unique_ptr<JsonEvent> JsonEvent::FromFields(JsonFields& event, EventParts& parts) {
    // Plain new, because std::make_unique cannot reach the protected default constructor.
    std::unique_ptr<JsonEvent> read(new JsonEvent());
    read->Read(event, parts);
    return read;
}

// Goes back to text so that a parsed value and a text share one mapping.
JsonEvent::JsonEvent(const nlohmann::json& event)
    : JsonEvent(event.dump()) {}

JsonEvent::JsonEvent(const std::string& text) {
    RequireJsonNesting(text, "the event");
    JsonTextWalk walk;
    // The table ends with this constructor; the event's shared pointers keep its own parts alive.
    EventParts parts;
    ReadObjectText(walk, text, "the event", [this, &parts](JsonFields& event) { Read(event, parts); });
}

void JsonEvent::Read(JsonFields& event, EventParts& parts) {
    try {
        ReadMembers(event, parts);
    } catch (const std::invalid_argument& error) {
        // The message can name the event because ReadMembers fills Id before it converts the first
        // moment, "created". Keep that order.
        throw std::invalid_argument("event \"" + Id + "\": " + error.what());
    }
}

void JsonEvent::ReadMembers(JsonFields& event, EventParts& parts) {
    // Members are looked up in the order the API sends them, so that each lookup finds the next one at once.
    Kind = event.Text("kind");
    Etag = event.Text("etag");
    Id = event.Text("id");
    Status = event.Text("status", "confirmed");
    HtmlLink = event.Text("htmlLink");
    Created = Moment(event, "created");
    Updated = Moment(event, "updated");
    Summary = event.Text("summary");
    Description = event.Text("description");
    Location = event.Text("location");
    if (std::optional<JsonFields> creator = event.Object("creator")) {
        Creator = parts.Person(JsonPerson(*creator));
    }
    if (std::optional<JsonFields> organizer = event.Object("organizer")) {
        Organizer = parts.Person(JsonOrganizer(*organizer));
    }
    if (std::optional<JsonFields> start = event.Object("start")) {
        Start = std::make_unique<EventTime>(JsonTime(*start));
    }
    if (std::optional<JsonFields> end = event.Object("end")) {
        End = std::make_unique<EventTime>(JsonEnd(*end));
    }
    // Takes the whole event, since "recurrence" is an array directly in it and not an object with
    // fields of its own.
    Recurrence = JsonRecurrence(event);
    RecurringEventId = event.Text("recurringEventId");
    if (std::optional<JsonFields> original = event.Object("originalStartTime")) {
        OriginalStartTime = std::make_unique<EventTime>(JsonOriginalStart(*original));
    }
    // The second argument stands in for an absent member. DetailsOf shows an event as busy only
    // when this is "opaque", so without the default such an event would show as free.
    Transparency = event.Text("transparency", "opaque");
    Visibility = event.Text("visibility", "default");
    ICalUID = event.Text("iCalUID");
    Sequence = event.NumberOrText("sequence");
    if (std::optional<ondemand::array> attendees = event.Array("attendees")) {
        for (ondemand::value attendee : *attendees) {
            JsonFields fields = JsonFields::Of(attendee);
            Attendees.Add(std::make_unique<Attendee>(JsonAttendee(fields)));
        }
    }
    AttendeesOmitted = event.Flag("attendeesOmitted");
    HangoutLink = event.Text("hangoutLink");
    if (std::optional<JsonFields> conference = event.Object("conferenceData")) {
        ConferenceLink = VideoEntryPoint(*conference);
    }
    AnyoneCanAddSelf = event.Flag("anyoneCanAddSelf");
    GuestsCanInviteOthers = event.Flag("guestsCanInviteOthers", true);
    GuestsCanModify = event.Flag("guestsCanModify");
    GuestsCanSeeOtherGuests = event.Flag("guestsCanSeeOtherGuests", true);
    PrivateCopy = event.Flag("privateCopy");
    Locked = event.Flag("locked");
    // Without this member Reminders stays null and DetailsOf keeps the calendar's reminders. With
    // "useDefault" false and no "overrides" the list is present but empty, which means the event
    // has no reminders at all.
    if (std::optional<JsonFields> reminders = event.Object("reminders")) {
        ReminderList list = JsonReminderList(*reminders, "overrides");
        // Set before the list is shared: UseDefault counts in the hash and the comparison, and the
        // shared object is const afterwards.
        list.UseDefault = reminders->Flag("useDefault", true);
        Reminders = parts.Reminders(std::move(list));
    }
    if (std::optional<JsonFields> source = event.Object("source")) {
        Source = std::make_unique<EventSource>(JsonSource(*source));
    }
}

// Lives as long as the reader, so that events from separate Read calls can share their parts.
struct JsonEventReader::Parser {
    JsonTextWalk walk;
    EventParts parts;
};

JsonEventReader::JsonEventReader()
    : parser_(std::make_unique<Parser>()) {}

// Defined here, where Parser is complete, because the unique_ptr needs the full type to delete it.
JsonEventReader::~JsonEventReader() = default;

// The result is never null: either the callback has set it or an exception has left the method.
// Calls on one reader use the same parser state and must not overlap.
std::unique_ptr<JsonEvent> JsonEventReader::Read(std::string_view text) {
    std::unique_ptr<JsonEvent> event;
    ReadObjectText(parser_->walk, text, "the event",
                   [this, &event](JsonFields& fields) { event = JsonEvent::FromFields(fields, parser_->parts); });
    return event;
}

JsonEventList::JsonEventList(const std::string& document) {
    RequireJsonNesting(document, "the events");
    JsonTextWalk walk;
    EventParts parts;
    ReadObjectText(walk, document, "the events", [this, &parts](JsonFields& fields) {
        if (std::optional<ondemand::array> items = fields.Array("items")) {
            for (ondemand::value item : *items) {
                JsonFields event = JsonFields::Of(item);
                // One event that cannot be read must not cost the calendar all the others.
                try {
                    // The event is added only once it is read in full, so a failed one leaves no
                    // half-filled entry. Only std::invalid_argument is caught here: a simdjson
                    // error goes on to ReadObjectText and ends the list, as broken JSON gives no
                    // sure place to continue from.
                    Add(JsonEvent::FromFields(event, parts));
                } catch (const std::invalid_argument& failure) {
                    GetLog().Warning(std::string(failure.what()) + ": event left out");
                }
            }
        }
    });
}

} // namespace pellmara
