#!/usr/bin/env python3
"""Expands iCalendar texts with python3-icalendar and recurring-ical-events, for the differential test.

Usage: ical_oracle.py <count> <seed> [fixture.ics ...]
Prints a JSON array of {"name", "text", "occurrences"}: the fixtures, then <count> seeded random calendars. Each
occurrence is "YYYY-MM-DD HH:MM → YYYY-MM-DD HH:MM title" in the local time of Europe/Berlin (" *" marks all-day
ones), sorted, for the occurrences that overlap the days 2025-12-29 through 2026-02-08. Cancelled events and
occurrences are left out, as the calendar shows none. recurring-ical-events gives a date without an end no length;
RFC 5545 (3.6.1) gives it its day, and so does the oracle.
"""
import json
import random
import sys
from datetime import date, datetime, timedelta
from zoneinfo import ZoneInfo

import icalendar
import recurring_ical_events

BERLIN = ZoneInfo("Europe/Berlin")
FIRST = datetime(2025, 12, 29)
END = datetime(2026, 2, 9)
ZONES = ["Europe/Berlin", "America/New_York", "Asia/Tokyo", "Australia/Sydney", "UTC", None]


def local(value):
    if isinstance(value, datetime):
        if value.tzinfo is None:
            return value  # floating: the local clock
        return value.astimezone(BERLIN).replace(tzinfo=None)
    return datetime(value.year, value.month, value.day)


def occurrences(text):
    calendar = icalendar.Calendar.from_ical(text)
    lines = []
    for event in recurring_ical_events.of(calendar).between(FIRST - timedelta(days=2), END + timedelta(days=2)):
        if str(event.get("STATUS", "")).upper() == "CANCELLED":
            continue
        start = event["DTSTART"].dt
        all_day = not isinstance(start, datetime)
        if "DTEND" in event:
            end = event["DTEND"].dt
        elif "DURATION" in event:
            end = start + event["DURATION"].dt
        else:
            end = start + timedelta(days=1) if all_day else start
        if all_day and end == start:
            end = start + timedelta(days=1)  # a date without an end lasts its day (RFC 5545, 3.6.1)
        first, last = local(start), local(end)
        if not (first < END and (first >= FIRST or last > FIRST)):
            continue
        lines.append(f"{first:%Y-%m-%d %H:%M} → {last:%Y-%m-%d %H:%M} {event.get('SUMMARY', '')}"
                     + (" *" if all_day else ""))
    return sorted(lines)


def stamp(moment, zone):
    if zone is None:
        return f":{moment:%Y%m%dT%H%M%S}"
    if zone == "UTC":
        return f":{moment:%Y%m%dT%H%M%S}Z"
    return f";TZID={zone}:{moment:%Y%m%dT%H%M%S}"


def random_event(rng, index):
    uid = f"generated-{index}@oracle"
    lines = ["BEGIN:VEVENT", f"UID:{uid}", "DTSTAMP:20260101T000000Z", f"SUMMARY:Event {index}"]
    all_day = rng.random() < 0.25
    zone = rng.choice(ZONES)
    start = datetime(2025, 12, 1) + timedelta(days=rng.randint(0, 60), hours=rng.randint(0, 23),
                                              minutes=rng.choice([0, 15, 30, 45]))
    if all_day:
        start = datetime(start.year, start.month, start.day)
        lines.append(f"DTSTART;VALUE=DATE:{start:%Y%m%d}")
        lines.append(f"DTEND;VALUE=DATE:{start + timedelta(days=rng.randint(1, 3)):%Y%m%d}")
    else:
        lines.append("DTSTART" + stamp(start, zone))
        lines.append(f"DURATION:PT{rng.choice([15, 30, 60, 90, 240])}M")
    overrides = []
    if rng.random() < 0.6:
        step = rng.choice([1, 2, 7, 14])
        rule = f"RRULE:FREQ=DAILY;INTERVAL={step}"
        rule += f";COUNT={rng.randint(2, 30)}" if rng.random() < 0.5 else \
            f";UNTIL={start + timedelta(days=rng.randint(5, 80)):%Y%m%d}" + ("" if all_day else "T235959Z")
        lines.append(rule)
        if rng.random() < 0.5:
            excluded = start + timedelta(days=step * rng.randint(1, 3))
            lines.append(f"EXDATE;VALUE=DATE:{excluded:%Y%m%d}" if all_day else "EXDATE" + stamp(excluded, zone))
        if not all_day and rng.random() < 0.5:
            original = start + timedelta(days=step * rng.randint(1, 2))
            moved = original + timedelta(hours=rng.randint(1, 5))
            override = ["BEGIN:VEVENT", f"UID:{uid}", "DTSTAMP:20260101T000000Z", "RECURRENCE-ID" + stamp(original, zone),
                        "DTSTART" + stamp(moved, zone), "DURATION:PT30M", f"SUMMARY:Event {index} moved"]
            if rng.random() < 0.3:
                override.append("STATUS:CANCELLED")
            overrides.append(override + ["END:VEVENT"])
    lines.append("END:VEVENT")
    return lines + [line for override in overrides for line in override]


def random_calendar(rng, index):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Pellmara oracle//EN"]
    for event in range(rng.randint(1, 4)):
        lines += random_event(rng, index * 10 + event)
    return "\r\n".join(lines + ["END:VCALENDAR", ""])


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    cases = []
    for path in sys.argv[3:]:
        with open(path, encoding="utf-8") as fixture:
            text = fixture.read()
        cases.append({"name": path.rsplit("/", 1)[-1], "text": text, "occurrences": occurrences(text)})
    rng = random.Random(seed)
    for index in range(count):
        text = random_calendar(rng, index)
        cases.append({"name": f"generated-{index}", "text": text, "occurrences": occurrences(text)})
    json.dump(cases, sys.stdout, ensure_ascii=False)


main()
