#!/usr/bin/env bash
# Screen readers through AT-SPI, on the private session bus of dbus-run-session with its own accessibility bus: the
# program (reminders missed while it was off, so a popup comes at the start) is read by atspi_probe.py: the popup as
# an alert, then the calendar's grid of 42 named days and the day's listed events; a key press moves the focused day.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus: run under dbus-run-session"

# Asking for its address starts the accessibility bus and its registry on this session bus.
accessibility_bus() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | grep -q unix
}
wait_for accessibility_bus || fail "the accessibility bus did not start"
start_desktop
start_fake_google
# Qt serves the accessibility bus only while a reader is said to run, or when asked to always.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$1" missed@fake

read -r popup_width popup_height <<<"$(image_size notification.png)"
popup_shown() { [ -n "$(windows_of_size "${popup_width}x${popup_height}")" ]; }
wait_seconds 20 popup_shown || fail "the missed reminders did not appear at the start"
probe() { /usr/bin/python3 "$source_dir/tests/e2e/atspi_probe.py" "$program_pid" "$@" >"$work/probe.log" 2>&1; }
probe alert || fail "the screen reader's view of the reminder: $(cat "$work/probe.log")"
cat "$work/probe.log"
# Closed by a click, the popup leaves the tray click to the calendar.
xdotool mousemove $((screen_width - popup_width / 2)) $((work_area_bottom - popup_height / 2)) click 1
popup_closed() { ! popup_shown; }
wait_for popup_closed || fail "a click left the popup open"
open_calendar
screenshot e2e-accessibility.png
probe calendar xdotool key Right || fail "the screen reader's view of the calendar: $(cat "$work/probe.log")"
cat "$work/probe.log"
program_runs
