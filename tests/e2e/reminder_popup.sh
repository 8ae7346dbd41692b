#!/usr/bin/env bash
# The Google provider of the program fetches, over TLS from the fake Google, an event whose popup reminder falls due
# seconds later. Checks from the screen: the reminder popup appears beside the panel (the alarm check runs every 20
# s) and closes on a click; the tray icon opens the calendar with today marked; a double click on the listed event
# opens its details and hides the calendar.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

start_desktop
start_fake_google
start_program "$1" today-reminder@fake

read -r popup_width popup_height <<<"$(image_size notification.png)"
popup_size=${popup_width}x${popup_height}
popup_shown() { [ -n "$(windows_of_size "$popup_size")" ]; }
wait_seconds 40 popup_shown || fail "no reminder popup of $popup_size appeared"
sleep 1.5 # the fade in, 20 alpha steps a tenth of a second
popup_left=$((screen_width - popup_width))
popup_top=$((work_area_bottom - popup_height))
[ "$(windows_of_size "$popup_size")" = "+$popup_left+$popup_top" ] ||
    fail "the popup is at $(windows_of_size "$popup_size"), not at +$popup_left+$popup_top beside the panel"
screenshot e2e-popup.png
root_colour=$(pixel 100 100)
[ "$(pixel $((popup_left + popup_width / 2)) $((popup_top - 3)))" = "$root_colour" ] ||
    fail "the popup reaches above $popup_top"
is_dark $((popup_left + popup_width / 2)) $((popup_top + 4)) || fail "the popup's top edge is not at $popup_top"
read -r r g b <<<"$(pixel $((popup_left + 80)) $((popup_top + 22)))"
echo "popup at $popup_left,$popup_top; title pixel $r $g $b"

xdotool mousemove $((popup_left + popup_width / 2)) $((popup_top + popup_height / 2)) click 1
popup_closed() { ! popup_shown; }
wait_for popup_closed || fail "a click left the popup open"

open_calendar
screenshot e2e-calendar.png
program_runs
check_calendar_beside_panel
check_marker_on_today

# A click on today lists its events.
xdotool mousemove "$today_x" "$today_y" click 1
sleep 0.5
screenshot e2e-list.png
program_runs

# The list's first row lies 301 px below the calendar's top in the default skin.
xdotool mousemove $((calendar_left + 100)) $((calendar_top + 301)) click --repeat 2 --delay 80 1
details_shown() { xwininfo -root -tree | grep -F '"Event [' | grep -F 'Upcoming review"'; }
wait_for details_shown || fail "a double click on the listed event opened no details window"
calendar_hidden() { [ -z "$(windows_of_size "${calendar_width}x${calendar_height}")" ]; }
wait_for calendar_hidden || fail "the calendar stayed open beside the details window"
sleep 0.5
screenshot e2e-details.png
program_runs
echo "calendar with today marked; today's events listed; the event's details opened"
