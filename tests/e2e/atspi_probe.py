#!/usr/bin/env python3
"""Reads the program through AT-SPI as a screen reader does and checks what it finds.

Usage: atspi_probe.py PID alert
       atspi_probe.py PID calendar PRESS_COMMAND...
alert: the program of that process id shows a reminder popup, which must be an alert with a name and its buttons.
calendar: it shows the calendar, its days with the keyboard: the grid must be a table of 42 day cells named
"<weekday>, <day> <month> <year>, ..." (one of them today) and the day's list must have rows; then PRESS_COMMAND (a
key press going to the calendar) must move the focused cell to another day. Waits for each condition a few seconds
at most; exits with 1 and the reason on failure.
"""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

DAY_NAME = re.compile(r"^\w+, \d{1,2} \w+ \d{4}, ")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=10):
    """The first true answer of probe within the time; fails naming what was awaited."""
    deadline = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() > deadline:
            fail(f"no {what} within {seconds} s")
        time.sleep(0.1)


def fresh(node):
    # The client library may keep what it read before; a changed name or state must be read anew.
    node.clear_cache()
    return node


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass  # an application that went away meanwhile
    return None


def find(app, role, test=lambda node: True):
    for node in walk(fresh(app)):
        if node.getRole() == role and test(node):
            return node
    return None


def focused_cell(table):
    for cell in fresh(table):
        if fresh(cell).getState().contains(pyatspi.STATE_FOCUSED):
            return cell.name
    return None


def check_alert(app):
    alert = wait_for("reminder alert", lambda: find(app, pyatspi.ROLE_ALERT))
    # A button the popup keeps hidden (Join, for an event without a meeting) is not shown to the reader either.
    buttons = sorted(node.name for node in walk(alert)
                     if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.getState().contains(pyatspi.STATE_VISIBLE))
    if not alert.name or buttons != ["Close", "Open", "Snooze"]:
        fail(f"the alert reads {alert.name!r} with buttons {buttons}")
    print(f"alert {alert.name!r}: {alert.description!r}, buttons {buttons}")


def check_calendar(app, press):
    table = wait_for("table of 42 days", lambda: find(app, pyatspi.ROLE_TABLE, lambda node: node.childCount == 42))
    names = [cell.name for cell in table]
    unnamed = [name for name in names if not DAY_NAME.match(name)]
    if unnamed:
        fail(f"cells without a day's name: {unnamed[:3]}")
    if not any(", today, " in name for name in names):
        fail(f"no cell reads today: {names}")
    print(f"table {table.name!r}: 42 days, {names[0]!r} … {names[-1]!r}")

    rows = wait_for("listed events of the day",
                    lambda: find(app, pyatspi.ROLE_LIST, lambda node: node.childCount > 0))
    print(f"list {rows.name!r}: {[row.name for row in rows]}")

    before = wait_for("focused day", lambda: focused_cell(table))
    subprocess.run(press, check=True)
    after = wait_for("focus moving to another day",
                     lambda: (focused_cell(table) or before) != before and focused_cell(table))
    print(f"focus moved from {before!r} to {after!r}")


def main():
    pid = int(sys.argv[1])
    app = wait_for("application of process %d on the accessibility bus" % pid, lambda: application(pid))
    if sys.argv[2] == "alert":
        check_alert(app)
    else:
        check_calendar(app, sys.argv[3:])


if __name__ == "__main__":
    main()
