#!/usr/bin/env bash
# Clicks the tray icon of the program, whose one Google calendar (of the fake Google) holds an event today, and checks
# the screenshot: the calendar sits on the panel's top edge at the screen's right edge, and today carries the marker.
# The icon toggles the calendar, Escape hides it, and dragging it by its background moves it without hiding it.
# Then the X server goes, as at the end of a session, and the program must end with it.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

start_desktop
start_fake_google
start_program "$1" today@fake
wait_for_fetch
open_calendar
screenshot e2e-shot.png
program_runs
check_calendar_beside_panel
check_marker_on_today

click_icon
wait_for calendar_hidden || fail "a second click on the tray icon left the calendar open"
sleep 1
click_icon
wait_for calendar_window || fail "a third click on the tray icon did not open the calendar again"
sleep 0.5
xdotool key Escape
wait_for calendar_hidden || fail "Escape left the calendar open"
sleep 1
click_icon
wait_for calendar_window || fail "the tray icon did not open the calendar after Escape"
sleep 0.5

# A press on the background just above the grid, a move of the mouse, a release.
xdotool mousemove $((calendar_left + 130)) $((calendar_top + 66)) mousedown 1
for step in $(seq 10); do
    xdotool mousemove $((calendar_left + 130 - step * 20)) $((calendar_top + 66 - step * 15))
    sleep 0.1
done
xdotool mouseup 1
sleep 1
[ -n "$(windows_of_size "${calendar_width}x${calendar_height}")" ] || fail "dragging the calendar hid it"
moved_to=$(windows_of_size "${calendar_width}x${calendar_height}")
[ "$moved_to" != "+$calendar_left+$calendar_top" ] || fail "dragging left the calendar where it was"
screenshot e2e-dragged.png
end_display
echo "calendar at $calendar_left,$calendar_top beside the panel; marker on today's cell; toggled by the icon, hidden by" \
    "Escape, dragged to $moved_to; the program ended with its display"
