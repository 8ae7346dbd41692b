#pragma once
// One event as a provider holds it, with its owned parts.

#include "model/calendar.h"
#include "platform/datetime.h"

#include <memory>
#include <string>
#include <vector>

namespace pellmara {

struct TCreator {
    std::string Id;
    std::string Email;
    std::string DisplayName;
    bool IsSelf = false;
};

// Start, end or original start. When only one of Date and DateTime was given the other holds the same value.
struct TStart {
    TDateTime Date = 0;     // all-day: the day at 00:00 local time; timed: the local moment
    TDateTime DateTime = 0; // timed: the local moment; all-day: the day at 00:00
    std::string TimeZone;
    // The provider gave a date only: the event keeps its calendar days in every zone.
    bool AllDay = false;
};

// The recurrence lines (RRULE, RDATE, EXDATE) as the provider gave them, in its order; empty for a single event.
struct TRecurrence {
    std::vector<std::string> Lines;

    bool Empty() const { return Lines.empty(); }
    // The lines joined by line breaks, for messages.
    std::string Text() const;
};

struct TAttendees {
    std::string Id;
    std::string Email;
    std::string DisplayName;
    bool IsOrganizer = false;
    bool IsSelf = false;
    bool IsResource = false;
    bool IsOptional = false;
    std::string ResponseStatus; // no mapping fills it
    std::string Comment;
    int AdditionalGuests = 0; // no mapping fills it
};

using TAttendeesList = TOwnedList<TAttendees>;

struct TSource {
    std::string Url;
    std::string Title;
};

class TEvent {
public:
    TEvent();
    virtual ~TEvent();

    // The event as the provider's JSON text; a holder of no provider has none.
    virtual std::string ToJson() const;

    // Whether the event is a repeating one (it has recurrence lines).
    bool IsRepeating() const { return !Recurrence->Empty(); }
    bool IsCancelled() const { return Status == "cancelled"; }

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
    std::string ColorId;
    std::unique_ptr<TCreator> Creator;
    std::unique_ptr<TCreator> Organizer;
    std::unique_ptr<TStart> Start;
    std::unique_ptr<TStart> End;
    std::unique_ptr<TRecurrence> Recurrence; // always present
    std::string RecurringEventId;
    std::unique_ptr<TStart> OriginalStartTime;
    std::string Transparency;
    std::string Visibility;
    std::string ICalUID;
    std::string Sequence;
    std::unique_ptr<TAttendeesList> Attendees; // always present
    bool AttendeesOmitted = false;
    std::string HangoutLink;
    bool AnyoneCanAddSelf = false;
    bool GuestsCanInviteOthers = false;
    bool GuestsCanModify = false;
    bool GuestsCanSeeOtherGuests = false;
    bool PrivateCopy = false;
    bool Locked = false;
    std::unique_ptr<TDefaultReminders> Reminders;
    std::unique_ptr<TSource> Source;
};

} // namespace pellmara
