/*
 * Parses an iCalendar text with libical and converts its VEVENTs into the program's own events.
 * ReadICalendar prepares and parses the text, then passes each VCALENDAR to ReadCalendar, which
 * takes the name and colour and runs an IcsEventReader over the events. For an event the times
 * come first, because recurrence and reminders are worked out from them. An std::invalid_argument
 * costs just the event it came from, while a text without a calendar ends in an IcsError. The
 * component and property pointers passed around are borrowed from the parsed tree, which
 * ReadICalendar owns until it returns.
 */
#include "providers/common/icsreader.h"

#include "model/eventparts.h"
#include "model/jsonevent.h"
#include "platform/log.h"
#include "platform/text.h"
#include "providers/common/icstimes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libical/ical.h>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pellmara {
namespace {

// A popup further from its event than four weeks (Google's own bound) is held at that distance.
constexpr int kMaxReminderMinutes = 40320;

// Freeing a component frees its children as well, so only the root is held this way; wrapping a
// child would free it twice.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// An event of an iCalendar file: it fills the fields the Google mapping fills and writes the same event text.
class IcsEvent : public JsonEvent {
public:
    IcsEvent() = default;
};

// libical's getters give a null pointer for an absent property, and a std::string must not be
// built from null. Absent and empty texts become the same here.
std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The returned text belongs to the property, so it is valid only as long as the tree. Null means
// the property names no zone, as with UTC and floating times.
const char* TzidOf(icalproperty* property) {
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
}

// The _r call returns memory that the caller owns, so the text is copied before it is freed.
std::string ValueText(icalproperty* property) {
    char* value = icalproperty_get_value_as_string_r(property);
    std::string text = Text(value);
    std::free(value);
    return text;
}

constexpr std::size_t kLongestColorText = 32;

// Returns the value of the first X- property with exactly this name, case included, and an empty
// string when there is none.
std::string XProperty(icalcomponent* component, std::string_view name) {
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char* xName = icalproperty_get_x_name(property);
        if (xName != nullptr && name == xName) {
            return Text(icalproperty_get_x(property));
        }
    }
    return {};
}

// Writes the compact iCalendar form: 5 March 2024, 09:07:00 becomes "20240305T090700", or
// "20240305" without the time. No zone mark is added; DateLine appends the "Z" where the moment is
// in UTC.
std::string CompactDateTime(TDateTime moment, bool withTime) {
    const DateParts date = DecodeDate(moment);
    char text[24];
    if (!withTime) {
        std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
        return text;
    }
    const TimeParts time = DecodeTime(moment);
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", date.year, date.month, date.day, time.hour,
                  time.minute, time.second);
    return text;
}

// One reader serves one VCALENDAR, because its time conversion is built on that component.
class IcsEventReader {
public:
    explicit IcsEventReader(icalcomponent* calendar)
        : times_(calendar) {}

    // The position is used only when the UID is missing: the third VEVENT of the text would become
    // "event-3". An std::invalid_argument is thrown again with the UID in front, so that the
    // warning in ReadCalendar tells which event was left out.
    std::unique_ptr<CalendarEvent> Read(icalcomponent* component, int position) {
        auto event = std::make_unique<IcsEvent>();
        event->ICalUID = Text(icalcomponent_get_uid(component));
        if (event->ICalUID.empty()) {
            event->ICalUID = "event-" + std::to_string(position); // RFC 5545 asks for a UID; some writers omit it
        }
        // ReadTimes extends this id for a changed occurrence.
        event->Id = event->ICalUID;
        try {
            Fill(*event, component);
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument("event \"" + event->ICalUID + "\": " + error.what());
        }
        return event;
    }

private:
    void Fill(IcsEvent& event, icalcomponent* component) {
        event.Kind = "calendar#event";
        event.Summary = Text(icalcomponent_get_summary(component));
        event.Description = Text(icalcomponent_get_description(component));
        event.Location = Text(icalcomponent_get_location(component));
        if (icalproperty* url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY)) {
            event.HtmlLink = Text(icalproperty_get_url(url));
        }
        if (icalproperty* conference = icalcomponent_get_first_property(component, ICAL_CONFERENCE_PROPERTY)) {
            event.ConferenceLink = Text(icalproperty_get_conference(conference));
        }
        if (icalproperty* sequence = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY)) {
            event.Sequence = std::to_string(icalproperty_get_sequence(sequence));
        }
        switch (icalcomponent_get_status(component)) {
        case ICAL_STATUS_CANCELLED:
            event.Status = "cancelled";
            break;
        case ICAL_STATUS_TENTATIVE:
            event.Status = "tentative";
            break;
        // Covers a missing status as well as the values not listed above.
        default:
            event.Status = "confirmed";
        }
        event.Transparency = "opaque";
        // The order matters: ReadRecurrence looks at OriginalStartTime, and ReadReminders reads
        // both Start and End, all of which ReadTimes sets.
        ReadTimes(event, component);
        ReadRecurrence(event, component);
        ReadReminders(event, component);
    }

    // Sets Start and End, so later steps may use both without a check. The end comes from DTEND,
    // else from DURATION, else from the kind of start. Without a DTSTART the event is rejected.
    void ReadTimes(IcsEvent& event, icalcomponent* component) {
        icalproperty* dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
        if (dtstart == nullptr) {
            throw std::invalid_argument("no DTSTART");
        }
        event.Start = std::make_unique<EventTime>(times_.Start(icalproperty_get_dtstart(dtstart), TzidOf(dtstart)));
        if (icalproperty* dtend = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
            event.End = std::make_unique<EventTime>(times_.Start(icalproperty_get_dtend(dtend), TzidOf(dtend)));
            // The start decides whether the event is all-day, so the two ends can't disagree.
            event.End->AllDay = event.Start->AllDay;
        } else if (icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            event.End = std::make_unique<EventTime>(Shifted(*event.Start, icalproperty_get_duration(duration)));
        } else {
            // Without an end a date lasts its day and a time is a moment (RFC 5545, 3.6.1).
            event.End = std::make_unique<EventTime>(
                Shifted(*event.Start, event.Start->AllDay ? icaldurationtype_from_int(kSecondsPerDay)
                                                          : icaldurationtype_null_duration()));
        }
        // An end before the start is pulled up to it: 10:00 to 09:00 becomes a moment at 10:00,
        // and the length that ReadReminders computes from the dates is not negative.
        if (event.End->Date < event.Start->Date) {
            event.End = std::make_unique<EventTime>(*event.Start);
        }
        // A RECURRENCE-ID marks a changed occurrence of a series. It shares the UID with its
        // series, so the original start is added to keep the ids apart: UID "abc" with
        // 20240305T090000Z gives "abc_20240305T090000Z". The suffix is the time as the file gives
        // it, not converted to another zone.
        if (icalproperty* recurrenceId = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
            const icaltimetype original = icalproperty_get_recurrenceid(recurrenceId);
            event.OriginalStartTime = std::make_unique<EventTime>(times_.Start(original, TzidOf(recurrenceId)));
            event.RecurringEventId = event.ICalUID;
            char* key = icaltime_as_ical_string_r(original);
            event.Id = event.ICalUID + "_" + Text(key);
            std::free(key);
        }
    }

    // Returns the start moved by the duration. With a known UTC instant the seconds are added
    // there and turned into local time afterwards, so two hours stay two elapsed hours across a
    // clock change. Without one they are added to the date itself: an all-day start plus 86400
    // seconds is the next date.
    static EventTime Shifted(const EventTime& start, const icaldurationtype& duration) {
        const std::int64_t seconds = icaldurationtype_as_int(duration);
        EventTime end = start;
        // The copied value describes the start and would be wrong for the shifted time.
        end.ZoneWallSeconds.reset();
        if (end.UtcSeconds) {
            *end.UtcSeconds += seconds;
            end.Date = end.DateTime = UtcToLocal(FromUnixMilliseconds(*end.UtcSeconds * 1000));
        } else {
            end.Date = end.DateTime = start.DateTime + static_cast<double>(seconds) * kOneSecond;
        }
        return end;
    }

    // Collects the rules first, then the added dates, then the excluded ones, each as a line of
    // its own in event.Recurrence.
    void ReadRecurrence(IcsEvent& event, icalcomponent* component) {
        std::vector<std::string>& lines = event.Recurrence.Lines;
        for (icalproperty* rule = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); rule != nullptr;
             rule = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
            lines.push_back("RRULE:" + ValueText(rule));
        }
        for (icalproperty* date = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); date != nullptr;
             date = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(date);
            // An RDATE may hold a period instead of a time; the time is then null and the period's
            // start is the added occurrence.
            const icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            lines.push_back(DateLine("RDATE", time, TzidOf(date)));
        }
        for (icalproperty* date = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); date != nullptr;
             date = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            lines.push_back(DateLine("EXDATE", icalproperty_get_exdate(date), TzidOf(date)));
        }
        if (event.OriginalStartTime) {
            lines.clear(); // a changed occurrence is one occurrence
        }
    }

    // A date, an instant in UTC, or a floating time of the event's own zone, as the recurrence lines take them.
    std::string DateLine(const char* name, const icaltimetype& time, const char* tzid) {
        if (time.is_date != 0) {
            times_.Start(time, nullptr); // checks the date
            return std::string(name) +
                   ";VALUE=DATE:" + CompactDateTime(EncodeDate(time.year, time.month, time.day), false);
        }
        // With a known instant the line is written in UTC: 09:00 in a zone one hour ahead of UTC
        // becomes "080000Z".
        if (const auto utc = times_.UtcSeconds(time, tzid)) {
            return std::string(name) + ":" + CompactDateTime(FromUnixMilliseconds(*utc * 1000), true) + "Z";
        }
        // The wall time is passed through the Unix conversion only to format it: 09:00 stays
        // "090000", and the missing "Z" marks it as floating.
        return std::string(name) + ":" + CompactDateTime(FromUnixMilliseconds(WallSeconds(time) * 1000), true);
    }

    void ReadReminders(IcsEvent& event, icalcomponent* component) {
        ReminderList reminders;
        // In days, so a one-hour event has a length of 1/24.
        const double length = event.End->Date - event.Start->Date;
        for (icalcomponent* alarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT);
             alarm != nullptr; alarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
            icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
            icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
            // Only display alarms become popups. Other actions, and alarms lacking an action or a
            // trigger, are skipped without losing the event.
            if (action == nullptr || trigger == nullptr || icalproperty_get_action(action) != ICAL_ACTION_DISPLAY) {
                continue;
            }
            const std::optional<double> minutes =
                LeadMinutes(event, icalproperty_get_trigger(trigger), trigger, length);
            if (minutes) {
                auto reminder = std::make_unique<Reminder>();
                reminder->Method = "popup";
                // Clamped while still a double, because converting a value outside int's range is
                // undefined. The cast then cuts off the fraction: 1.5 minutes become 1, and 50000
                // become 40320.
                reminder->Minutes =
                    static_cast<int>(std::clamp(*minutes, -double{kMaxReminderMinutes}, double{kMaxReminderMinutes}));
                reminders.Add(std::move(reminder));
            }
        }
        event.Reminders = parts_.Reminders(std::move(reminders));
    }

    // Minutes from the alarm to the event's start (negative: after the start); nothing for a trigger time that
    // cannot be placed.
    std::optional<double> LeadMinutes(const IcsEvent& event, const icaltriggertype& trigger, icalproperty* property,
                                      double lengthDays) {
        // A trigger with a time of its own is absolute. An alarm at 09:45 for a start at 10:00
        // gives 900 seconds, or 15 minutes. Both must be known as UTC instants, otherwise the
        // alarm is dropped.
        if (!icaltime_is_null_time(trigger.time)) {
            const auto alarm = times_.UtcSeconds(trigger.time, nullptr);
            if (!alarm || !event.Start->UtcSeconds) {
                return std::nullopt;
            }
            return static_cast<double>(*event.Start->UtcSeconds - *alarm) / 60.0;
        }
        // A relative trigger is negative before its reference point, hence the sign change at the
        // end: -PT15M is -900 seconds and gives 15.
        double seconds = icaldurationtype_as_int(trigger.duration);
        icalparameter* related = icalproperty_get_first_parameter(property, ICAL_RELATED_PARAMETER);
        if (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END) {
            // Moves the reference from the end to the start: -PT15M before the end of a one-hour
            // event is -900 + 3600 = 2700 seconds, so the result is -45, 45 minutes after the
            // start.
            seconds += lengthDays * kSecondsPerDay;
        }
        return -seconds / 60.0;
    }

    IcsTimes times_;
    EventParts parts_;
};

// Adds one VCALENDAR to the document. Name and colour are taken only while still empty, so the
// first calendar that gives one wins. The position runs on across calendars, which keeps the ids
// made up for events without a UID distinct: after a calendar of two events, the next one starts
// at 3.
void ReadCalendar(icalcomponent* calendar, IcsDocument& document, int& position) {
    if (document.CalendarName.empty()) {
        document.CalendarName = XProperty(calendar, "X-WR-CALNAME");
    }
    if (document.Color.empty()) {
        if (icalproperty* color = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY)) {
            const std::string text = Text(icalproperty_get_color(color));
            // A name longer than any CSS colour name is no colour.
            document.Color = text.size() <= kLongestColorText ? text : std::string();
        }
    }
    // Reached with an empty colour also when COLOR was present but too long, so the Apple property
    // serves as a fallback in both cases.
    if (document.Color.empty()) {
        document.Color = RgbColor(XProperty(calendar, "X-APPLE-CALENDAR-COLOR"));
    }
    IcsEventReader reader(calendar);
    for (icalcomponent* component = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         component != nullptr; component = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // Counted before reading, so an event that is left out still uses up its number.
        ++position;
        // One event that cannot be read must not cost the calendar all the others.
        try {
            document.Events->Add(reader.Read(component, position));
        } catch (const std::invalid_argument& error) {
            GetLog().Warning(std::string(error.what()) + ": event left out");
        }
    }
}

} // namespace

IcsDocument ReadICalendar(std::string_view text) {
    std::string prepared = PrepareICalendarText(text);
    // A malformed line must give an error property, never abort the process.
    static std::once_flag nonFatalErrors;
    // The setting is global to the library, so it is made once, before the first parse, even if
    // several threads arrive here together.
    std::call_once(nonFatalErrors, [] { icalerror_set_errors_are_fatal(0); });
    const ComponentPtr root(icalparser_parse_string(prepared.c_str()));
    // Swapping with an empty string releases the buffer, whereas clear() may keep its capacity.
    std::string().swap(prepared); // the tree holds it all now: the copy would only raise the peak
    if (!root) {
        throw IcsError("the iCalendar parser found no component");
    }
    IcsDocument document;
    document.Events = std::make_unique<CalendarEventList>();
    int position = 0;
    // With a single top-level component libical returns that component itself; with several it
    // returns a root that holds them, which the loop below goes through.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        ReadCalendar(root.get(), document, position);
        return document;
    }
    bool calendarFound = false;
    for (icalcomponent* calendar = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         calendar != nullptr; calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        calendarFound = true;
        ReadCalendar(calendar, document, position);
    }
    // Only a missing VCALENDAR is an error: a calendar without events gives a document with an
    // empty list.
    if (!calendarFound) {
        throw IcsError("the text holds no VCALENDAR component");
    }
    return document;
}

} // namespace pellmara
