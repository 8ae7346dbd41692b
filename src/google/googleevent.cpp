#include "google/googleevent.h"

#include "google/isodatetime.h"
#include "google/jsonread.h"
#include "platform/formatsettings.h"
#include "platform/jsondepth.h"
#include "platform/log.h"

#include <memory>
#include <stdexcept>

namespace pellmara {

using namespace json_read;

namespace {

Json ParseEvent(const std::string& text) {
    RequireJsonNesting(text, "the event");
    return Json::parse(text);
}

TDateTime Moment(const Json& holder, const char* name) {
    return IsoTextToDateTime(Text(holder, name));
}

// "sequence" as decimal text, whether the API sends a number or a string.
std::string SequenceText(const Json& event) {
    const auto sequence = event.find("sequence");
    if (sequence == event.end()) {
        return {};
    }
    if (sequence->is_string()) {
        return sequence->get<std::string>();
    }
    return sequence->is_number() ? sequence->dump() : std::string();
}

nlohmann::ordered_json StartJson(const TStart& start) {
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

TmoGoogleCreator::TmoGoogleCreator(const Json& creator) {
    Id = Text(creator, "id");
    Email = Text(creator, "email");
    DisplayName = Text(creator, "displayName");
    IsSelf = Flag(creator, "self", true);
}

TmoGoogleStart::TmoGoogleStart(const Json& start) {
    Date = Moment(start, "date");
    DateTime = Moment(start, "dateTime");
    // The instant itself: a local moment cannot tell the two passes of an hour repeated in autumn.
    UtcSeconds = IsoTextToUtcSeconds(Text(start, "dateTime"));
    AllDay = Date != 0 && DateTime == 0;
    if (Date == 0) {
        Date = DateTime;
    }
    if (DateTime == 0) {
        DateTime = Date;
    }
    TimeZone = Text(start, "timeZone");
}

TmoGoogleReccurence::TmoGoogleReccurence(const Json* recurrence) {
    if (recurrence == nullptr) {
        return;
    }
    for (const Json& line : *recurrence) {
        if (line.is_string()) {
            Lines.push_back(line.get<std::string>());
        }
    }
}

TmoGoogleAttendees::TmoGoogleAttendees(const Json& attendee) {
    Id = Text(attendee, "id");
    Email = Text(attendee, "email");
    DisplayName = Text(attendee, "displayName");
    IsOrganizer = Flag(attendee, "organizer");
    IsSelf = Flag(attendee, "self");
    IsResource = Flag(attendee, "resource");
    IsOptional = Flag(attendee, "optional");
    Comment = Text(attendee, "comment");
}

TmoGoogleSource::TmoGoogleSource(const Json& source) {
    Url = Text(source, "url");
    Title = Text(source, "title");
}

TmoGoogleEvent::TmoGoogleEvent(const Json& event) {
    try {
        Read(event);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument("event \"" + Id + "\": " + error.what());
    }
}

TmoGoogleEvent::TmoGoogleEvent(const std::string& text)
    : TmoGoogleEvent(ParseEvent(text)) {}

void TmoGoogleEvent::Read(const Json& event) {
    Kind = Text(event, "kind");
    Etag = Text(event, "etag");
    Id = Text(event, "id");
    Status = Text(event, "status", "confirmed");
    HtmlLink = Text(event, "htmlLink");
    Created = Moment(event, "created");
    Updated = Moment(event, "updated");
    Summary = Text(event, "summary");
    Description = Text(event, "description");
    Location = Text(event, "location");
    ColorId = Text(event, "colorId");
    if (const Json* creator = Object(event, "creator")) {
        Creator = std::make_unique<TCreator>(TmoGoogleCreator(*creator));
    }
    if (const Json* organizer = Object(event, "organizer")) {
        Organizer = std::make_unique<TCreator>(TmoGoogleOrganizer(*organizer));
    }
    if (const Json* start = Object(event, "start")) {
        Start = std::make_unique<TStart>(TmoGoogleStart(*start));
    }
    if (const Json* end = Object(event, "end")) {
        End = std::make_unique<TStart>(TmoGoogleEnd(*end));
    }
    *Recurrence = TmoGoogleReccurence(Array(event, "recurrence"));
    RecurringEventId = Text(event, "recurringEventId");
    if (const Json* original = Object(event, "originalStartTime")) {
        OriginalStartTime = std::make_unique<TStart>(TmoGoogleOriginalStartTime(*original));
    }
    Transparency = Text(event, "transparency", "opaque");
    Visibility = Text(event, "visibility", "default");
    ICalUID = Text(event, "iCalUID");
    Sequence = event.is_object() ? SequenceText(event) : std::string();
    if (const Json* attendees = Array(event, "attendees")) {
        for (const Json& attendee : *attendees) {
            Attendees->Add(std::make_unique<TAttendees>(TmoGoogleAttendees(attendee)));
        }
    }
    AttendeesOmitted = Flag(event, "attendeesOmitted");
    HangoutLink = Text(event, "hangoutLink");
    AnyoneCanAddSelf = Flag(event, "anyoneCanAddSelf");
    GuestsCanInviteOthers = Flag(event, "guestsCanInviteOthers", true);
    GuestsCanModify = Flag(event, "guestsCanModify");
    GuestsCanSeeOtherGuests = Flag(event, "guestsCanSeeOtherGuests", true);
    PrivateCopy = Flag(event, "privateCopy");
    Locked = Flag(event, "locked");
    if (const Json* reminders = Object(event, "reminders")) {
        Reminders = std::make_unique<TDefaultReminders>(TmoGoogleReminderList(Array(*reminders, "overrides")));
        Reminders->UseDefault = Flag(*reminders, "useDefault", true);
    }
    if (const Json* source = Object(event, "source")) {
        Source = std::make_unique<TSource>(TmoGoogleSource(*source));
    }
}

std::string TmoGoogleEvent::ToJson() const {
    return Write(Start.get(), End.get());
}

std::string TmoGoogleEvent::OccurrenceJson(TDateTime occurrenceStart) const {
    if (!Start || !End) {
        return ToJson();
    }
    const auto moved = [&](const TStart& part, TDateTime to) {
        TStart copy = part;
        copy.Date = copy.DateTime = part.AllDay ? DateOf(to) : to;
        copy.UtcSeconds.reset();
        copy.ZoneWallSeconds.reset();
        return copy;
    };
    const TStart start = moved(*Start, occurrenceStart);
    const TStart end = moved(*End, start.Date + (End->Date - Start->Date));
    return Write(&start, &end);
}

std::string TmoGoogleEvent::Write(const TStart* start, const TStart* end) const {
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
        if (!Reminders->UseDefault) {
            nlohmann::ordered_json overrides = nlohmann::ordered_json::array();
            for (const auto& reminder : *Reminders) {
                overrides.push_back({{"method", reminder->Method}, {"minutes", reminder->Minutes}});
            }
            reminders["overrides"] = std::move(overrides);
        }
        event["reminders"] = std::move(reminders);
    }
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TmoGoogleEventList::TmoGoogleEventList(const std::string& document) {
    RequireJsonNesting(document, "the events");
    const Json parsed = Json::parse(document);
    if (const Json* items = Array(parsed, "items")) {
        for (const Json& item : *items) {
            // One event that cannot be read must not cost the calendar all the others.
            try {
                Add(std::make_unique<TmoGoogleEvent>(item));
            } catch (const std::invalid_argument& error) {
                GetLog().Warning(std::string(error.what()) + ": event left out");
            }
        }
    }
}

} // namespace pellmara
