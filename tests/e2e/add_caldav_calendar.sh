#!/usr/bin/env bash
# Adds a CalDAV calendar the way a user does, on a data folder as the first start seeds it: tray menu Options,
# Calendars, Add, CalDAV, Next, the server's address, user name and password, Find calendars, Ready, OK. The server is
# a real Radicale holding one calendar with an event today; settings.json must keep the password protected, and a
# click on the tray icon shows the event's marker on today.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

# Where the controls lie in their windows (window-relative pixels of the default size and font).
readonly wizard_caldav="30 153" wizard_next="502 497" wizard_ready="502 497"
readonly wizard_server="400 30" wizard_user="400 58" wizard_password="400 86" wizard_find="68 114"
readonly dav_user=e2e dav_password="e2e app password"

start_desktop
start_radicale "$dav_user" "$dav_password"
# One calendar with one all-day event today, seeded over HTTP as a client would.
dav() { curl -sSf --cacert "$PELLMARA_CA_FILE" -u "$dav_user:$dav_password" "$@" >>"$work/seed.log" 2>&1; }
dav -X MKCALENDAR -H 'Content-Type: application/xml' --data-binary @- "$radicale_url/$dav_user/e2e/" <<'XML' ||
<?xml version="1.0" encoding="utf-8"?>
<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <D:set><D:prop><D:displayname>E2E calendar</D:displayname></D:prop></D:set>
</C:mkcalendar>
XML
    fail "Radicale made no calendar"
dav -X PUT -H 'Content-Type: text/calendar; charset=utf-8' --data-binary @- "$radicale_url/$dav_user/e2e/today.ics" <<ICS ||
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Pellmara e2e//EN
BEGIN:VEVENT
UID:today@e2e
DTSTAMP:20260101T000000Z
DTSTART;VALUE=DATE:$(date +%Y%m%d)
DTEND;VALUE=DATE:$(date -d tomorrow +%Y%m%d)
SUMMARY:E2E CalDAV event
END:VEVENT
END:VCALENDAR
ICS
    fail "Radicale took no event"

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$source_dir/data/." "$work/home/"
# The end-to-end build asks for a Google client even with no Google calendar to reach.
PELLMARA_E2E_CLIENT_ID=unused.apps.googleusercontent.com PELLMARA_E2E_CLIENT_SECRET=unused \
    PELLMARA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" \
    ASAN_OPTIONS=detect_leaks=0 "$1" >"$work/pellmara.log" 2>&1 &
pids+=($!)
program_pid=$!

open_add_calendar_wizard
click_in "$wizard" $wizard_caldav
click_in "$wizard" $wizard_next
type_in() {
    click_in "$wizard" $1 $2
    xdotool type --delay 5 "$3"
}
# The bare host name and port: the page tries it as https://.
type_in $wizard_server "${radicale_url#https://}"
type_in $wizard_user "$dav_user"
type_in $wizard_password "$dav_password"
click_in "$wizard" $wizard_find
# Ready takes clicks once the calendars are found (the only one ticked); the wizard then closes.
wizard_closed() { ! xdotool search --onlyvisible --name '^Add New Calendar$' >/dev/null 2>&1; }
# The last shot before the wizard closes shows the calendars found.
add_found_calendar() {
    screenshot e2e-add-caldav-wizard.png
    xdotool mousemove --window "$wizard" $wizard_ready click 1
    wait_seconds 1 wizard_closed
}
wait_for add_found_calendar || fail "the wizard found no calendar to add"
click_in "$settings" $settings_ok

settings_json="$work/home/settings.json"
grep -q '"type": "caldav"' "$settings_json" || fail "settings.json holds no CalDAV calendar"
grep -q '"calendarname": "E2E calendar"' "$settings_json" || fail "the calendar has not the server's name for it"
grep -q '"refreshcode": "[^"]' "$settings_json" || fail "the calendar keeps no password"
! grep -q "$dav_password" "$settings_json" || fail "settings.json holds the password in the clear"

# The worker stores the collection after its first sync, once it has handed the events over.
synced() { [ -n "$(find "$work/cache" -path '*caldav*' -type f 2>/dev/null)" ]; }
wait_for synced || fail "the program stored no CalDAV events"
open_calendar
screenshot e2e-add-caldav-calendar.png
program_runs
check_marker_on_today
echo "CalDAV calendar added through the wizard; its event marks today"
