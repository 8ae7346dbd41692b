#include "model/eventdetails.h"

#include "model/meetinglink.h"

namespace pellmara {

namespace {

std::optional<EventTime> CopyOf(const std::unique_ptr<EventTime>& time) {
    return time ? std::optional<EventTime>(*time) : std::nullopt;
}

// The time moved to that local moment (that day when all-day); the instant and clock time it was given as no longer
// name it.
EventTime Moved(const EventTime& time, TDateTime to) {
    EventTime moved = time;
    moved.Date = moved.DateTime = time.AllDay ? DateOf(to) : to;
    moved.UtcSeconds.reset();
    moved.ZoneWallSeconds.reset();
    return moved;
}

} // namespace

EventDetails DetailsOf(const CalendarEvent& event, std::optional<TDateTime> occurrenceStart) {
    EventDetails details;
    details.Title = event.Summary;
    details.Location = event.Location;
    details.Description = event.Description;
    details.Link = event.HtmlLink;
    details.MeetingLink = MeetingLink(event);
    details.Start = CopyOf(event.Start);
    details.End = CopyOf(event.End);
    details.Busy = event.Transparency == "opaque";
    if (occurrenceStart && event.Start && event.End) {
        details.Start = Moved(*event.Start, *occurrenceStart);
        details.End = Moved(*event.End, details.Start->Date + (event.End->Date - event.Start->Date));
    }
    // An event that names no reminders keeps the calendar's, as one that says so does.
    if (event.Reminders && !event.Reminders->UseDefault) {
        details.Reminders.emplace();
        for (const auto& reminder : *event.Reminders) {
            details.Reminders->push_back(reminder->Minutes);
        }
    }
    return details;
}

} // namespace pellmara
