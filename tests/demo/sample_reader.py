"""Reads iCalendar text from standard input with python3-icalendar and recurring-ical-events, readers independent
of Pellmara's, and prints what a calendar program would show between two dates (argv: first day, day after the
last, both YYYY-MM-DD):
    CALNAME|<X-WR-CALNAME>
    EVENT|<start>|<end>|<summary>|<location>|<description>   one per occurrence, in start order
    ALARM|<UTC moment it falls due>|<summary>                 one per DISPLAY alarm of an occurrence
A date stays a date; a floating time stays as written; a time with a zone is shown in the local zone (TZ)."""

import datetime
import sys

import icalendar
import recurring_ical_events


def shown(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone().replace(tzinfo=None)
        return value.isoformat()
    return value.isoformat()


def utc(value):
    return value.astimezone(datetime.timezone.utc).replace(tzinfo=None).isoformat()


def main():
    calendar = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
    first, last = (datetime.date.fromisoformat(day) for day in sys.argv[1:3])
    print("CALNAME|" + str(calendar.get("X-WR-CALNAME", "")))
    lines = []
    for event in recurring_ical_events.of(calendar).between(first, last):
        if str(event.get("STATUS", "")).upper() == "CANCELLED":
            continue
        start = event.decoded("DTSTART")
        end = event.decoded("DTEND")
        summary = str(event.get("SUMMARY", ""))
        lines.append("EVENT|%s|%s|%s|%s|%s" % (shown(start), shown(end), summary, event.get("LOCATION", ""),
                                               str(event.get("DESCRIPTION", "")).replace("\n", "\\n")))
        for alarm in event.walk("VALARM"):
            if str(alarm.get("ACTION")) == "DISPLAY":
                lines.append("ALARM|%s|%s" % (utc(start + alarm.decoded("TRIGGER")), summary))
    for line in sorted(lines, key=lambda line: line.split("|")[1]):
        print(line)


main()
