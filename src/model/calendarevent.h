#pragma once
// One event as a provider holds it, with its owned parts.

#include "model/calendarinfo.h"
#include "platform/datetime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct EventPerson {
    std::string Id;
    std::string Email;
    std::string DisplayName;
    bool IsSelf = false;

    bool operator==(const EventPerson&) const = default;
};

// Start, end or original start. When only one of Date and DateTime was given the other holds the same value.
struct EventTime {
    TDateTime Date = 0;     // all-day: the day at 00:00 local time; timed: the local moment
    TDateTime DateTime = 0; // timed: the local moment; all-day: the day at 00:00
    std::string TimeZone;
    // The provider gave a date only: the event keeps its calendar days in every zone.
    bool AllDay = false;
    // A timed start as the provider gave it, where it did: the instant (UTC seconds since 1970), which a local
    // moment cannot tell in the hour repeated in autumn; and the time on the clock of TimeZone (the local clock when
    // it is empty) when given that way,
    // which the instant cannot tell when it falls in a spring-forward gap. A repeating event recurs at that time.
    std::optional<std::int64_t> UtcSeconds;
    std::optional<std::int64_t> ZoneWallSeconds;
};

// The recurrence lines (RRULE, RDATE, EXDATE) as the provider gave them, in its order; empty for a single event.
struct RecurrenceLines {
    std::vector<std::string> Lines;

    bool Empty() const { return Lines.empty(); }
    // The lines joined by line breaks, for messages.
    std::string Text() const;
};

struct Attendee {
    std::string Id;
    std::string Email;
    std::string DisplayName;
    bool IsOrganizer = false;
    bool IsSelf = false;
    bool IsResource = false;
    bool IsOptional = false;
    std::string Comment;
};

using AttendeeList = OwnedList<Attendee>;

struct EventSource {
    std::string Url;
    std::string Title;
};

class CalendarEvent {
public:
    virtual ~CalendarEvent();

    // Whether the event is a repeating one (it has recurrence lines).
    bool IsRepeating() const { return !Recurrence.Empty(); }
    bool IsCancelled() const { return Status == "cancelled"; }
    // The identifier the event travels by between provider and core: its Id (a changed instance has one of its
    // own), else its ICalUID.
    const std::string& MessageId() const { return Id.empty() ? ICalUID : Id; }

    std::string Kind;
    std::string Etag;
    std::string Id;
    std::string Status;
    std::string HtmlLink;
    TDateTime Created = 0;
    TDateTime Updated = 0;
    std::string Summary;
    std::string Description;
    std::string Location;
    // Shared with the other events of the calendar that name the same person (see EventParts).
    std::shared_ptr<const EventPerson> Creator;
    std::shared_ptr<const EventPerson> Organizer;
    std::unique_ptr<EventTime> Start;
    std::unique_ptr<EventTime> End;
    RecurrenceLines Recurrence; // always present, in the event itself: most events have no lines
    std::string RecurringEventId;
    std::unique_ptr<EventTime> OriginalStartTime;
    std::string Transparency;
    std::string Visibility;
    std::string ICalUID;
    std::string Sequence;
    AttendeeList Attendees; // always present (possibly empty), like Recurrence
    bool AttendeesOmitted = false;
    std::string HangoutLink;
    // The conference's address: Google's video entry point of "conferenceData", iCalendar's CONFERENCE.
    std::string ConferenceLink;
    bool AnyoneCanAddSelf = false;
    bool GuestsCanInviteOthers = false;
    bool GuestsCanModify = false;
    bool GuestsCanSeeOtherGuests = false;
    bool PrivateCopy = false;
    bool Locked = false;
    std::shared_ptr<const ReminderList> Reminders; // shared like Creator
    std::unique_ptr<EventSource> Source;
};

} // namespace pellmara
