#!/usr/bin/env bash
# The Google provider of the program fetches, over TLS from the fake Google, an event whose popup reminder falls due
# seconds later. Checks from the screen: the reminder popup appears beside the panel (the alarm check runs every 20
# s) and closes on a click; the tray icon opens the calendar with today marked; a double click on the listed event
# opens its details and hides the calendar. Then four reminders that fell due while the program was off come at its
# start in one popup, which a restart does not bring back; a reminder closed with its close button does not come back
# after a restart either; and the missed ones in Russian too.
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

# Four reminders missed while the program was off: one popup lists them at the start.
stop_program() {
    kill "$program_pid"
    wait_for program_ended || fail "the program did not end on SIGTERM"
}
forget_requests() { curl -sf --cacert "$PELLMARA_CA_FILE" "$PELLMARA_GOOGLE_API_URL/fake/requests" >/dev/null; }
stop_program
start_program "$1" missed@fake
wait_seconds 20 popup_shown || fail "the missed reminders did not appear at the start"
sleep 1.5
screenshot e2e-missed-digest.png
[ "$(windows_of_size "$popup_size" | wc -l)" = 1 ] || fail "the missed reminders came in more than one popup"
xdotool mousemove $((popup_left + popup_width / 2)) $((popup_top + popup_height / 2)) click 1
wait_for popup_closed || fail "a click left the missed reminders open"

# A restart remembers them: nothing comes back once the stored and the fetched events have been handed over.
stop_program
forget_requests
start_program "$1" missed@fake
wait_for_fetch
popup_shown && fail "reminders shown before the restart came back"
program_runs

# A reminder of an occurrence that stays where it is, closed with the popup's close button (its top right corner, 5 px
# in, 22 px square), is not shown again after a restart.
stop_program
forget_requests
start_program "$1" fixed-reminder@fake
wait_seconds 40 popup_shown || fail "the fixed-time reminder did not appear"
sleep 1.5
xdotool mousemove $((popup_left + popup_width - 16)) $((popup_top + 16)) click 1
wait_for popup_closed || fail "the close button left the popup open"
stop_program
forget_requests
start_program "$1" fixed-reminder@fake
wait_for_fetch
popup_shown && fail "the reminder closed before the restart came back"
program_runs
echo "a reminder closed with its button stays closed after a restart"

# The same start in Russian, with nothing remembered.
stop_program
rm -rf "$work/state"
start_program "$1" missed@fake ru-ru
wait_seconds 20 popup_shown || fail "the missed reminders did not appear at the start in Russian"
sleep 1.5
screenshot e2e-missed-digest-ru.png
echo "missed reminders shown once at the start, in one popup, in English and Russian"
