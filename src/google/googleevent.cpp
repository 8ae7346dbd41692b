/*
 * Reads event JSON into model events and writes them back as JSON. A whole events document, a
 * single text and a reader kept for many texts all go through ReadObjectText, which opens the
 * top-level object and hands its fields to a callback that ends in TmoGoogleEvent::Read. Events
 * read with the same TEventParts share their people and reminder lists. In the other direction
 * ToJson and OccurrenceJson both end in Write, which takes start and end as arguments so that an
 * occurrence can be written without changing the event.
 */
#include "google/googleevent.h"

#include "google/isodatetime.h"
#include "google/jsonscan.h"
#include "platform/formatsettings.h"
#include "platform/jsondepth.h"
#include "platform/log.h"

#include <memory>
#include <stdexcept>

namespace pellmara {

namespace {

// A malformed text throws std::invalid_argument from here, which TmoGoogleEvent::Read turns into a
// message naming the event.
TDateTime Moment(TJsonFields& holder, std::string_view name) {
    return IsoTextToDateTime(holder.Text(name));
}

// Text that simdjson refused: nlohmann's error for text that is no JSON at all, as callers expect of a parser;
// otherwise what simdjson found, naming what was read.
[[noreturn]] void ThrowUnreadable(const std::string& what, std::string_view text,
                                  const simdjson::simdjson_error& error) {
    [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end());
    throw std::runtime_error(what + " cannot be read: " + error.what());
}

// Reads one JSON text whose top level is an object (a text of another JSON type has no members) with read.
template <typename Read>
void ReadObjectText(TJsonTextWalk& walk, std::string_view text, const std::string& what, Read&& read) {
    try {
        std::optional<ondemand::object> object = walk.TopObject(text);
        if (!object) {
            // Rare enough to be checked by the parser that reports what is wrong with a text that is no JSON.
            [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end());
        }
        // For JSON of another type, such as [1], read still runs, on empty fields: an event then
        // gets its defaults and a list stays empty.
        TJsonFields fields = object ? TJsonFields(*object) : TJsonFields();
        // This call belongs inside the try: On-Demand parsing meets a syntax error when the walk
        // reaches it, so the error can come out of the callback after some fields are already
        // filled.
        read(fields);
    } catch (const simdjson::simdjson_error& error) {
        ThrowUnreadable(what, text, error);
    }
}

nlohmann::ordered_json StartJson(const TStart& start) {
    // Writing the date alone is what marks the event as all-day when the text is read again, since
    // TmoGoogleStart takes a dateTime as the sign of a timed event.
    if (start.AllDay) {
        return {{"date", FormatDateTime("yyyy-mm-dd", start.Date)}};
    }
    nlohmann::ordered_json json = {{"dateTime", DateTimeToIsoText(start.DateTime)}};
    if (!start.TimeZone.empty()) {
        json["timeZone"] = start.TimeZone;
    }
    return json;
}

} // namespace

TmoGoogleCreator::TmoGoogleCreator(TJsonFields& creator) {
    Id = creator.Text("id");
    Email = creator.Text("email");
    DisplayName = creator.Text("displayName");
    IsSelf = creator.Flag("self", true);
}

TmoGoogleStart::TmoGoogleStart(TJsonFields& start) {
    Date = Moment(start, "date");
    const std::string dateTime = start.Text("dateTime");
    DateTime = IsoTextToDateTime(dateTime);
    // The instant itself: a local moment cannot tell the two passes of an hour repeated in autumn.
    UtcSeconds = IsoTextToUtcSeconds(dateTime);
    // Must be worked out before the two fills below, which erase the difference; a moment of 0
    // counts as not given. With "date" alone, AllDay becomes true and DateTime then copies Date.
    // With "dateTime" alone, AllDay is false and Date copies DateTime. With both, AllDay is false
    // and each keeps its own value.
    AllDay = Date != 0 && DateTime == 0;
    if (Date == 0) {
        Date = DateTime;
    }
    if (DateTime == 0) {
        DateTime = Date;
    }
    TimeZone = start.Text("timeZone");
}

TmoGoogleReccurence::TmoGoogleReccurence(TJsonFields& event) {
    if (std::optional<ondemand::array> recurrence = event.Array("recurrence")) {
        for (ondemand::value line : *recurrence) {
            std::string_view text;
            const simdjson::error_code error = line.get_string().get(text);
            ThrowUnlessMistyped(error);
            // An error that ThrowUnlessMistyped lets pass drops this one line; the remaining lines
            // are still read.
            if (error == simdjson::SUCCESS) {
                Lines.emplace_back(text);
            }
        }
    }
}

TmoGoogleAttendees::TmoGoogleAttendees(TJsonFields& attendee) {
    Id = attendee.Text("id");
    Email = attendee.Text("email");
    DisplayName = attendee.Text("displayName");
    IsOrganizer = attendee.Flag("organizer");
    IsSelf = attendee.Flag("self");
    IsResource = attendee.Flag("resource");
    IsOptional = attendee.Flag("optional");
    Comment = attendee.Text("comment");
}

TmoGoogleSource::TmoGoogleSource(TJsonFields& source) {
    Url = source.Text("url");
    Title = source.Text("title");
}

std::unique_ptr<TmoGoogleEvent> TmoGoogleEvent::FromFields(TJsonFields& event, TEventParts& parts) {
    // The default constructor is protected, so std::make_unique cannot call it. The pointer owns
    // the event before Read runs, so an exception there frees it.
    std::unique_ptr<TmoGoogleEvent> read(new TmoGoogleEvent());
    read->Read(event, parts);
    return read;
}

// Goes back through text so that there is one mapping of members to fields, at the cost of writing
// and parsing the event once more.
TmoGoogleEvent::TmoGoogleEvent(const nlohmann::json& event)
    : TmoGoogleEvent(event.dump()) {}

TmoGoogleEvent::TmoGoogleEvent(const std::string& text) {
    RequireJsonNesting(text, "the event");
    TJsonTextWalk walk;
    TEventParts parts;
    ReadObjectText(walk, text, "the event", [this, &parts](TJsonFields& event) { Read(event, parts); });
}

// Adds the event's id to a date error. This relies on ReadMembers setting Id before it converts
// the first date; with a later lookup the message would show an empty id. Simdjson errors are not
// caught here and travel on to ReadObjectText.
void TmoGoogleEvent::Read(TJsonFields& event, TEventParts& parts) {
    try {
        ReadMembers(event, parts);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument("event \"" + Id + "\": " + error.what());
    }
}

// The text is walked forward, so each nested object or array is used up inside its own if before
// the next member of the event is looked up. Parts missing from the text leave their pointers
// unset, while texts and flags take a fallback.
void TmoGoogleEvent::ReadMembers(TJsonFields& event, TEventParts& parts) {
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
    ColorId = event.Text("colorId");
    if (std::optional<TJsonFields> creator = event.Object("creator")) {
        Creator = parts.Person(TmoGoogleCreator(*creator));
    }
    if (std::optional<TJsonFields> organizer = event.Object("organizer")) {
        Organizer = parts.Person(TmoGoogleOrganizer(*organizer));
    }
    if (std::optional<TJsonFields> start = event.Object("start")) {
        Start = std::make_unique<TStart>(TmoGoogleStart(*start));
    }
    if (std::optional<TJsonFields> end = event.Object("end")) {
        End = std::make_unique<TStart>(TmoGoogleEnd(*end));
    }
    // The event itself is passed, not a nested object, because the constructor looks up the
    // "recurrence" array by itself.
    Recurrence = TmoGoogleReccurence(event);
    RecurringEventId = event.Text("recurringEventId");
    if (std::optional<TJsonFields> original = event.Object("originalStartTime")) {
        OriginalStartTime = std::make_unique<TStart>(TmoGoogleOriginalStartTime(*original));
    }
    Transparency = event.Text("transparency", "opaque");
    Visibility = event.Text("visibility", "default");
    ICalUID = event.Text("iCalUID");
    Sequence = event.NumberOrText("sequence");
    if (std::optional<ondemand::array> attendees = event.Array("attendees")) {
        for (ondemand::value attendee : *attendees) {
            TJsonFields fields = TJsonFields::Of(attendee);
            Attendees.Add(std::make_unique<TAttendees>(TmoGoogleAttendees(fields)));
        }
    }
    AttendeesOmitted = event.Flag("attendeesOmitted");
    HangoutLink = event.Text("hangoutLink");
    AnyoneCanAddSelf = event.Flag("anyoneCanAddSelf");
    // Absence means true for this flag and for guestsCanSeeOtherGuests, unlike the flags around
    // them.
    GuestsCanInviteOthers = event.Flag("guestsCanInviteOthers", true);
    GuestsCanModify = event.Flag("guestsCanModify");
    GuestsCanSeeOtherGuests = event.Flag("guestsCanSeeOtherGuests", true);
    PrivateCopy = event.Flag("privateCopy");
    Locked = event.Flag("locked");
    if (std::optional<TJsonFields> reminders = event.Object("reminders")) {
        TDefaultReminders list = TmoGoogleReminderList(*reminders, "overrides");
        // UseDefault is set before the list goes to parts, because from then on other events may
        // share it and a later change would show in them too.
        list.UseDefault = reminders->Flag("useDefault", true);
        Reminders = parts.Reminders(std::move(list));
    }
    if (std::optional<TJsonFields> source = event.Object("source")) {
        Source = std::make_unique<TSource>(TmoGoogleSource(*source));
    }
}

std::string TmoGoogleEvent::ToJson() const {
    return Write(Start.get(), End.get());
}

// Without both a start and an end there is no length to keep, so the event is written unmoved.
std::string TmoGoogleEvent::OccurrenceJson(TDateTime occurrenceStart) const {
    if (!Start || !End) {
        return ToJson();
    }
    const auto moved = [&](const TStart& part, TDateTime to) {
        TStart copy = part;
        copy.Date = copy.DateTime = part.AllDay ? DateOf(to) : to;
        // The stored seconds belong to the original time and would contradict the moved one.
        copy.UtcSeconds.reset();
        copy.ZoneWallSeconds.reset();
        return copy;
    };
    const TStart start = moved(*Start, occurrenceStart);
    // Keeps the event's length, counted in local time; Date serves timed events too, as reading
    // fills both fields. An event from 5 March 10:00 to 11:30 moved to 12 March 10:00 ends there
    // at 11:30. An all-day one from 5 to 7 March moved to 12 March 09:00 starts on 12 March, as
    // DateOf drops the time, and ends on 14 March.
    const TStart end = moved(*End, start.Date + (End->Date - Start->Date));
    return Write(&start, &end);
}

std::string TmoGoogleEvent::Write(const TStart* start, const TStart* end) const {
    // The ordered type keeps members in the order they are added, where the plain json type would
    // sort them by name.
    nlohmann::ordered_json event;
    event["kind"] = Kind;
    event["etag"] = Etag;
    event["id"] = Id;
    event["status"] = Status;
    event["htmlLink"] = HtmlLink;
    event["created"] = DateTimeToIsoText(Created);
    event["updated"] = DateTimeToIsoText(Updated);
    event["summary"] = Summary;
    if (start) {
        event["start"] = StartJson(*start);
    }
    if (end) {
        event["end"] = StartJson(*end);
    }
    event["iCalUID"] = ICalUID;
    event["location"] = Location;
    event["sequence"] = Sequence;
    event["description"] = Description;
    event["transparency"] = Transparency;
    if (Reminders) {
        nlohmann::ordered_json reminders = {{"useDefault", Reminders->UseDefault}};
        // With UseDefault set, any reminders in the list are not written, so they do not survive a
        // round through the text.
        if (!Reminders->UseDefault) {
            // Created as an array so that an empty list is written as [] and not as null.
            nlohmann::ordered_json overrides = nlohmann::ordered_json::array();
            for (const auto& reminder : *Reminders) {
                overrides.push_back({{"method", reminder->Method}, {"minutes", reminder->Minutes}});
            }
            reminders["overrides"] = std::move(overrides);
        }
        event["reminders"] = std::move(reminders);
    }
    // An indent of -1 gives compact text and false keeps non-ASCII characters as they are. With
    // replace, invalid UTF-8 in a field becomes a replacement character; the default handler would
    // throw and lose the whole event.
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Kept for the reader's lifetime, so that successive Read calls reuse one walk and share parts
// between their events.
struct TGoogleEventReader::Parser {
    TJsonTextWalk walk;
    TEventParts parts;
};

TGoogleEventReader::TGoogleEventReader()
    : parser_(std::make_unique<Parser>()) {}

// Defined here because destroying the unique_ptr needs the complete Parser, which the header only
// declares.
TGoogleEventReader::~TGoogleEventReader() = default;

// The result is not null: ReadObjectText either runs the callback, which sets event, or throws.
std::unique_ptr<TmoGoogleEvent> TGoogleEventReader::Read(std::string_view text) {
    std::unique_ptr<TmoGoogleEvent> event;
    ReadObjectText(parser_->walk, text, "the event",
                   [this, &event](TJsonFields& fields) { event = TmoGoogleEvent::FromFields(fields, parser_->parts); });
    return event;
}

// Date errors cost one event each, but broken JSON anywhere the walk reaches ends the constructor
// with an exception, so no partly filled list comes out.
TmoGoogleEventList::TmoGoogleEventList(const std::string& document) {
    RequireJsonNesting(document, "the events");
    TJsonTextWalk walk;
    TEventParts parts;
    ReadObjectText(walk, document, "the events", [this, &parts](TJsonFields& fields) {
        if (std::optional<ondemand::array> items = fields.Array("items")) {
            for (ondemand::value item : *items) {
                TJsonFields event = TJsonFields::Of(item);
                // One event that cannot be read must not cost the calendar all the others.
                try {
                    // Add is reached after the event has been read completely, so a failed one
                    // leaves nothing in the list.
                    Add(TmoGoogleEvent::FromFields(event, parts));
                } catch (const std::invalid_argument& failure) {
                    GetLog().Warning(std::string(failure.what()) + ": event left out");
                }
            }
        }
    });
}

} // namespace pellmara
