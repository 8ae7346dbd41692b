#!/usr/bin/env bash
# Clicks the tray icon of the program, whose one Google calendar (of the fake Google) holds an event today, and checks
# the screenshot: the calendar sits on the panel's top edge at the screen's right edge, and today carries the marker.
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
end_display
echo "calendar at $calendar_left,$calendar_top beside the panel; marker on today's cell; the program ended with its display"
