#!/usr/bin/env python3
"""Generates recurrence cases from seeded random rules and expands them with python-dateutil.

Prints the cases in the form of tests/data/model/recurrence-cases.txt. dateutil leaves DTSTART out when the rule does
not select it; RFC 5545 (3.8.5.3) counts DTSTART as the first occurrence, so such a series gets DTSTART as an RDATE
and one COUNT less, as the RFC reads.
"""
import contextlib
import datetime as datetime_module
import random
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr, rruleset

ZONES = ["Europe/Berlin", "America/New_York", "Asia/Tokyo", "Australia/Sydney", "UTC"]
DAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]


def pick(rng, values, low, high):
    return ",".join(str(v) for v in sorted(set(rng.sample(values, rng.randint(low, high)))))


def random_rule(rng, start, finer):
    freq = rng.choice(["WEEKLY", "DAILY", "HOURLY", "MINUTELY"] if finer else ["YEARLY", "MONTHLY", "WEEKLY", "DAILY"])
    parts = [f"FREQ={freq}"]
    if freq == "MINUTELY":
        parts.append(f"INTERVAL={rng.choice([5, 15, 20, 45, 90, 250])}")
    elif rng.random() < 0.4:
        parts.append(f"INTERVAL={rng.randint(1, 4)}")
    ending = rng.random()
    if ending < 0.3:
        parts.append(f"COUNT={rng.randint(1, 40)}")
    elif ending < 0.55:
        until = start.astimezone(timezone.utc) + timedelta(days=rng.randint(0, 900), hours=rng.randint(0, 23))
        parts.append("UNTIL=" + until.strftime("%Y%m%dT%H%M%SZ"))
    signed_days = list(range(-31, 0)) + list(range(1, 32))
    if freq in ("YEARLY", "MONTHLY") and rng.random() < 0.5:
        ordinals = [-2, -1, 1, 2, 3, 4] if freq == "MONTHLY" or rng.random() < 0.5 else [-10, -1, 1, 10, 20, 52]
        # dateutil intersects plain and ordinal BYDAY items where RFC 5545 (3.3.10) unites them: never mixed here.
        with_ordinals = rng.random() < 0.6
        items = {f"{rng.choice(ordinals) if with_ordinals else ''}{rng.choice(DAYS)}" for _ in range(rng.randint(1, 3))}
        parts.append("BYDAY=" + ",".join(sorted(items)))
    elif rng.random() < 0.5:
        parts.append("BYDAY=" + pick(rng, DAYS, 1, 4))
    if freq != "WEEKLY" and rng.random() < 0.3:
        parts.append("BYMONTHDAY=" + pick(rng, signed_days, 1, 3))
    if rng.random() < 0.3:
        parts.append("BYMONTH=" + pick(rng, list(range(1, 13)), 1, 4))
    if freq == "YEARLY" and rng.random() < 0.15:
        parts.append("BYYEARDAY=" + pick(rng, list(range(-366, 0)) + list(range(1, 367)), 1, 3))
    if freq == "YEARLY" and rng.random() < 0.15:
        parts.append("BYWEEKNO=" + pick(rng, list(range(1, 54)) + [-1], 1, 3))
    if any(p.startswith("BYDAY") for p in parts) and rng.random() < 0.25:
        parts.append("BYSETPOS=" + pick(rng, [-2, -1, 1, 2, 3], 1, 2))
    if finer and rng.random() < 0.6:
        parts.append("BYHOUR=" + pick(rng, list(range(24)), 1, 4))
    if finer and freq != "MINUTELY" and rng.random() < 0.5:
        parts.append("BYMINUTE=" + pick(rng, list(range(60)), 1, 3))
    if rng.random() < 0.3:
        parts.append("WKST=" + rng.choice(DAYS))
    rng.shuffle(parts)
    return ";".join(parts)


@contextlib.contextmanager
def last_year(year):
    """dateutil looks for a next occurrence up to datetime.MAXYEAR; a rule that selects nothing would scan that far."""
    saved = datetime_module.MAXYEAR
    datetime_module.MAXYEAR = year
    try:
        yield
    finally:
        datetime_module.MAXYEAR = saved


def expand(rule, start, window_from, window_to):
    """The occurrences in [window_from, window_to), or None for a rule that selects nothing in its first 4 years."""
    series = rrulestr(rule, dtstart=start)
    with last_year(start.year + 4):
        first = next(iter(series), None)
    if first is None:
        return None
    if first != start:
        count = series._count
        adjusted = rruleset()
        adjusted.rdate(start)
        if count is None:
            adjusted.rrule(series)
        elif count > 1:
            adjusted.rrule(series.replace(count=count - 1))
        series = adjusted
    with last_year(window_to.year + 1):
        return [d for d in series.between(window_from, window_to, inc=True) if d < window_to]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    # "finer": hourly and minutely rules and times of day chosen by BYHOUR and BYMINUTE, over a few days.
    finer = len(sys.argv) > 2 and sys.argv[2] == "finer"
    rng = random.Random(5546 if finer else 5545)
    number = 0
    while number < count:
        zone = ZoneInfo(rng.choice(ZONES))
        start = datetime(rng.randint(1975, 2030), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
                         rng.choice([0, 15, 30, 45]), tzinfo=zone)
        rule = random_rule(rng, start, finer)
        ends = "COUNT" in rule or "UNTIL" in rule
        window_from = start + timedelta(days=rng.choice([-10, 0, 30] if ends else [-10, 0, 30, 400, 3650, 18000]))
        if finer and not ends:
            window_from = start + timedelta(days=rng.choice([-1, 0, 2, 100]))
        window_from = window_from.astimezone(timezone.utc).replace(hour=0, minute=0)
        window_to = window_from + timedelta(days=3 if finer else 42)
        try:
            occurrences = expand(rule, start, window_from, window_to)
        except IndexError:
            occurrences = None  # dateutil fails on some far ordinals; such rules are left out
        except ValueError:
            occurrences = None  # and refuses an INTERVAL that never meets BYHOUR or BYMINUTE
        if occurrences is None:
            continue
        print(f"# generated rule {number}")
        print(f"[dateutil-{'finer-' if finer else ''}{number}]")
        print(f"start = {start.strftime('%Y-%m-%dT%H:%M:%S')}")
        print(f"zone = {zone.key}")
        print(f"window = {window_from.strftime('%Y-%m-%dT%H:%M:%SZ')} {window_to.strftime('%Y-%m-%dT%H:%M:%SZ')}")
        print(f"line = RRULE:{rule}")
        print("expect = " + (" ".join(d.isoformat() for d in occurrences) if occurrences else "none"))
        print()
        number += 1


if __name__ == "__main__":
    main()
