/*
 * Composes a small iCalendar document dated around a given moment and registers it as a calendar
 * in the settings. MakeSampleCalendar works out the local day once and lets the writer functions
 * add their events to one shared IcsWriter, between the calendar's opening and closing lines.
 * EventLines brackets a VEVENT by its own lifetime, so events stay apart only while one such
 * object lives at a time. AddSampleCalendar writes the text to a file first and then commits an
 * entry that points to it.
 */
#include "demo/samplecalendar.h"

#include "demo/icswriter.h"
#include "platform/paths.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace pellmara {

namespace {

// Must agree with the TRIGGER written in WriteCall: the start is placed by this lead, and the
// reader counts back by the trigger.
constexpr double kCallReminderLead = 10 * kOneMinute;
constexpr double kCallLength = 30 * kOneMinute;
constexpr int kMeetingWeeksBefore = 2;
constexpr int kBirthdayYearsAgo = 30;

const char* const kProductId = "-//Pellmara//Sample calendar//EN";

// One VEVENT, opened with its UID and stamp; the caller adds the rest and closes it.
class EventLines {
public:
    EventLines(IcsWriter& writer, const std::string& uid, TDateTime nowUtc)
        : writer_(writer) {
        writer_.Line("BEGIN", "VEVENT");
        writer_.Line("UID", uid + "@sample.pellmara");
        writer_.Line("DTSTAMP", ICalendarUtcTime(nowUtc));
    }
    // END is written when the object leaves its scope, so whatever belongs to the event, such as
    // an alarm, must come before that, and the next event must begin after it.
    ~EventLines() { writer_.Line("END", "VEVENT"); }
    EventLines(const EventLines&) = delete;
    EventLines& operator=(const EventLines&) = delete;

    void Text(const std::string& name, const std::string& value) { writer_.Line(name, EscapeICalendarText(value)); }
    void Local(const std::string& name, TDateTime local) { writer_.Line(name, ICalendarLocalTime(local)); }
    void Utc(const std::string& name, TDateTime utc) { writer_.Line(name, ICalendarUtcTime(utc)); }
    void Date(const std::string& name, TDateTime date) { writer_.Line(name + ";VALUE=DATE", ICalendarDate(date)); }
    void Value(const std::string& name, const std::string& value) { writer_.Line(name, value); }

private:
    IcsWriter& writer_;
};

void WriteCall(IcsWriter& writer, const LocaleTexts& texts, TDateTime nowUtc) {
    // For a moment of 09:00 the call starts at 09:12, and its reminder, ten minutes earlier, falls
    // at 09:02.
    const TDateTime startUtc = nowUtc + kSampleReminderDelay + kCallReminderLead;
    EventLines event(writer, "call", nowUtc);
    event.Utc("DTSTART", startUtc);
    event.Utc("DTEND", startUtc + kCallLength);
    event.Text("SUMMARY", texts.sampleCall);
    event.Text("DESCRIPTION", texts.sampleCallDescription);
    writer.Line("BEGIN", "VALARM");
    writer.Line("ACTION", "DISPLAY");
    writer.Line("DESCRIPTION", EscapeICalendarText(texts.sampleCall));
    writer.Line("TRIGGER", "-PT10M");
    writer.Line("END", "VALARM");
}

void WriteMeeting(IcsWriter& writer, const LocaleTexts& texts, TDateTime today, TDateTime nowUtc) {
    const TDateTime tomorrow = IncDay(today, 1);
    const TDateTime meetingTime = EncodeTime(10, 0, 0);
    const TDateTime meetingLength = kOneHour;
    const auto describe = [&](EventLines& event) {
        event.Text("SUMMARY", texts.sampleMeeting);
        event.Text("LOCATION", texts.sampleMeetingLocation);
        event.Text("DESCRIPTION", texts.sampleMeetingDescription);
    };
    {
        EventLines series(writer, "meeting", nowUtc);
        // The first instance lies 14 days before tomorrow, so the weekly rule meets tomorrow
        // itself and the days 7 and 14 after it, which the two exceptions below refer to.
        const TDateTime first = IncDay(tomorrow, -7 * kMeetingWeeksBefore) + meetingTime;
        series.Local("DTSTART", first);
        series.Local("DTEND", first + meetingLength);
        series.Value("RRULE", "FREQ=WEEKLY");
        describe(series);
    }
    {
        // Next week's meeting takes place a day later, in the afternoon.
        EventLines moved(writer, "meeting", nowUtc);
        const TDateTime original = IncDay(tomorrow, 7) + meetingTime;
        const TDateTime start = IncDay(tomorrow, 8) + EncodeTime(14, 0, 0);
        // RECURRENCE-ID names the instance by its start in the series, not by its new time.
        // Together with the shared UID it must match an instance exactly, or the exception
        // replaces nothing.
        moved.Local("RECURRENCE-ID", original);
        moved.Value("SEQUENCE", "1");
        moved.Local("DTSTART", start);
        moved.Local("DTEND", start + meetingLength);
        describe(moved);
    }
    {
        EventLines cancelled(writer, "meeting", nowUtc);
        const TDateTime original = IncDay(tomorrow, 14) + meetingTime;
        cancelled.Local("RECURRENCE-ID", original);
        cancelled.Value("SEQUENCE", "1");
        cancelled.Local("DTSTART", original);
        cancelled.Local("DTEND", original + meetingLength);
        // Cancels this one instance; the series goes on a week later.
        cancelled.Value("STATUS", "CANCELLED");
        describe(cancelled);
    }
}

void WriteBirthday(IcsWriter& writer, const LocaleTexts& texts, TDateTime today, TDateTime nowUtc) {
    TDateTime day = IncDay(today, 2);
    DateParts date = DecodeDate(day);
    if (date.month == 2 && date.day == 29) {
        // A yearly rule from 29 February would skip three years of four.
        day = IncDay(day, 1);
        date = DecodeDate(day);
    }
    // The move off 29 February is needed here as well: thirty years before a leap year is no leap
    // year, as with 2024 and 1994, so the date would not exist.
    const TDateTime born = EncodeDate(date.year - kBirthdayYearsAgo, date.month, date.day);
    EventLines event(writer, "birthday", nowUtc);
    event.Date("DTSTART", born);
    // An all-day DTEND is exclusive: a one-day event ends on the following day.
    event.Date("DTEND", IncDay(born, 1));
    event.Value("RRULE", "FREQ=YEARLY");
    // TRANSPARENT keeps the day free when busy times are looked up.
    event.Value("TRANSP", "TRANSPARENT");
    event.Text("SUMMARY", texts.sampleBirthday);
}

void WriteHoliday(IcsWriter& writer, const LocaleTexts& texts, TDateTime today, TDateTime nowUtc) {
    EventLines event(writer, "holiday", nowUtc);
    event.Date("DTSTART", IncDay(today, 3));
    event.Date("DTEND", IncDay(today, 4));
    event.Value("TRANSP", "TRANSPARENT");
    event.Text("SUMMARY", texts.sampleHoliday);
}

void WriteTrip(IcsWriter& writer, const LocaleTexts& texts, TDateTime today, TDateTime nowUtc) {
    EventLines event(writer, "trip", nowUtc);
    event.Local("DTSTART", IncDay(today, 5) + EncodeTime(8, 0, 0));
    event.Local("DTEND", IncDay(today, 7) + EncodeTime(19, 0, 0));
    event.Text("SUMMARY", texts.sampleTrip);
    event.Text("LOCATION", texts.sampleTripLocation);
    event.Text("DESCRIPTION", texts.sampleTripDescription);
}

} // namespace

std::string MakeSampleCalendar(const LocaleTexts& texts, TDateTime nowUtc) {
    // The day is taken after the conversion, since around midnight the UTC date can differ from
    // the local one.
    const TDateTime today = DateOf(UtcToLocal(nowUtc));
    IcsWriter writer;
    writer.Line("BEGIN", "VCALENDAR");
    writer.Line("VERSION", "2.0");
    writer.Line("PRODID", kProductId);
    writer.Line("CALSCALE", "GREGORIAN");
    writer.Line("X-WR-CALNAME", EscapeICalendarText(texts.sampleCalendarName));
    WriteCall(writer, texts, nowUtc);
    WriteMeeting(writer, texts, today, nowUtc);
    WriteBirthday(writer, texts, today, nowUtc);
    WriteHoliday(writer, texts, today, nowUtc);
    WriteTrip(writer, texts, today, nowUtc);
    writer.Line("END", "VCALENDAR");
    return writer.Text();
}

const CalendarEntry& AddSampleCalendar(SettingsStore& settings, const LocaleTexts& texts, TDateTime nowUtc) {
    const std::filesystem::path file = settings.Folder() / kSampleCalendarFileName;
    // Written before the entry is added, so a failure here leaves the calendars untouched.
    WriteFileAtomically(file, MakeSampleCalendar(texts, nowUtc));
    auto entry = std::make_unique<CalendarEntry>();
    entry->type = CalendarType::ICalendar;
    entry->calendarid = NewICalendarId();
    entry->calendarname = texts.sampleCalendarName;
    entry->source = file.string();
    CalendarEntries& calendars = settings.Calendars();
    calendars.push_back(std::move(entry));
    settings.BeginEdit();
    try {
        settings.CommitEdit();
    } catch (...) {
        calendars.pop_back();
        settings.CancelEdit();
        throw;
    }
    // The entry is allocated on its own, so the reference stays good when the list grows, until
    // the entry is removed.
    return *calendars.back();
}

} // namespace pellmara
