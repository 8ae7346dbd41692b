#!/usr/bin/env bash
# Adds a Google calendar the way a user does, on a data folder as the first start seeds it: tray menu Options,
# Calendars, Add, Next, "Sign in with Google" (the browser is a script that follows the fake Google's consent redirect
# back to the program), Ready, OK. Then a click on the tray icon shows the new calendar's event today.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

# Where the controls lie in their windows (window-relative pixels of the default size and font).
readonly wizard_next="502 497" wizard_sign_in="79 41" wizard_ready="502 497"

start_desktop
start_fake_google
export PELLMARA_GOOGLE_AUTH_URL="$PELLMARA_GOOGLE_API_URL/o/oauth2/v2/auth"
# The account has one calendar, whose event the fake puts a minute after each request.
cat >"$work/google-data/calendar_list.json" <<'JSON'
{"kind": "calendar#calendarList",
 "items": [{"kind": "calendar#calendarListEntry", "id": "today@fake", "summary": "E2E account", "primary": true,
            "accessRole": "owner"}]}
JSON
# The browser: fetches the consent page and follows its redirect to the program's loopback address.
cat >"$work/browser.sh" <<SCRIPT
#!/bin/sh
exec curl -sS -L --max-redirs 2 --cacert "$PELLMARA_CA_FILE" -o /dev/null "\$1" >>"$work/browser.log" 2>&1
SCRIPT
chmod +x "$work/browser.sh"
export BROWSER="$work/browser.sh"

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$source_dir/data/." "$work/home/"
PELLMARA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0 "$1" >"$work/pellmara.log" 2>&1 &
pids+=($!)
program_pid=$!

open_add_calendar_wizard
click_in "$wizard" $wizard_next
click_in "$wizard" $wizard_sign_in
signed_in() { curl -sf --cacert "$PELLMARA_CA_FILE" "$PELLMARA_GOOGLE_API_URL/fake/requests" | grep -q calendarList; }
wait_for signed_in || fail "the sign-in fetched no calendar list; browser: $(cat "$work/browser.log" 2>/dev/null)"
sleep 1
screenshot e2e-add-calendar-wizard.png
click_in "$wizard" $wizard_ready
click_in "$settings" $settings_ok
grep -q '"calendarid": "today@fake"' "$work/home/settings.json" || fail "settings.json holds no new calendar"
grep -q '"calendarname": "E2E account"' "$work/home/settings.json" || fail "the calendar has not the account's title"

wait_for_fetch
open_calendar
screenshot e2e-add-calendar.png
program_runs
# A calendar-list entry without "backgroundColor" takes Google's default colour, #0088AA.
check_marker_on_today 0 136 170
echo "calendar added through the wizard; its event marks today"
