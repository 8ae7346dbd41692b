#!/usr/bin/env bash
# `pellmara --demo` (the program is argument 1) for a user who has settings of their own. Checks from the screen: the
# calendar opened from the tray marks the sample's days (today's call, the weekly meeting tomorrow, the birthday, the
# holiday, the three days of the trip) and not the day between; a click on today lists the call; the call's reminder
# pops up beside the panel about two minutes after the start. Checks on disk: the demo runs in a private folder of its
# own in the temporary folder, which is gone when the program ends, and the user's files are as they were.
set -euo pipefail
program_class=$(basename "$1")
source "$(dirname "$0")/desktop.sh"

start_desktop
user="$work/user"
mkdir -p "$user/.config/pellmara" "$user/.local/share/pellmara" "$user/.cache" "$user/tmp" "$work/run"
chmod 700 "$work/run"
echo '{"controlsettings": {"StartWithOS": false, "Language": "en-us"}, "calendars": []}' \
    >"$user/.config/pellmara/settings.json"
echo key >"$user/.local/share/pellmara/secret.key"
# Every file and folder of the user's (the temporary folder aside) with its content.
user_files() {
    (cd "$user" && find . -path ./tmp -prune -o -print | sort && find . -path ./tmp -prune -o -type f -exec sha256sum {} +)
}
before=$(user_files)

started=$(date +%s)
HOME="$user" XDG_CONFIG_HOME="$user/.config" XDG_DATA_HOME="$user/.local/share" XDG_CACHE_HOME="$user/.cache" \
    TMPDIR="$user/tmp" PELLMARA_HOME= XDG_RUNTIME_DIR="$work/run" PELLMARA_UPDATE_SITE=https://127.0.0.1:9 \
    ASAN_OPTIONS=detect_leaks=0 "$1" --demo >"$work/pellmara.log" 2>&1 &
pids+=($!)
program_pid=$!

demo_folder() { find "$user/tmp" -maxdepth 1 -name 'pellmara-demo-*' | grep .; }
wait_for demo_folder || fail "the demo made no folder in the temporary folder"
folder=$(demo_folder)
[ "$(stat -c %a "$folder")" = 700 ] || fail "the demo folder $folder is open to others: $(stat -c %a "$folder")"
sample_configured() { grep -q '"type": "ical"' "$folder/data/settings.json"; }
wait_for sample_configured || fail "the demo's settings hold no sample calendar"

open_calendar
screenshot e2e-demo-calendar.png
program_runs
check_calendar_beside_panel

for offset in 0 1 2 3 4 5 6 7; do
    read -r x y <<<"$(cell_of_day "$offset")"
    [ -n "${x:-}" ] || continue
    # Started in the last minutes of a day, the call falls on the next.
    [ "$offset" = 0 ] && ! call_today && continue
    x=$((calendar_left + x)) y=$((calendar_top + y + 10))
    # The birthday moves a day later from 29 February, onto the holiday; the day before the trip stays free.
    if [ "$offset" = 4 ] || { [ "$offset" = 2 ] && [ "$(date -d '+2 days' +%m-%d)" = 02-29 ]; }; then
        has_marker "$x" "$y" && fail "a marker on the free day $offset days from today at $x,$y"
    else
        has_marker "$x" "$y" || fail "no marker on the day $offset days from today at $x,$y: $(pixel "$x" "$y")"
    fi
done

# A click on the call's day lists it.
read -r x y <<<"$(cell_of_day "$(call_today && echo 0 || echo 1)")"
xdotool mousemove $((calendar_left + x)) $((calendar_top + y)) click 1
sleep 0.5
screenshot e2e-demo-list.png
program_runs
# The first row's dot (at 7, 15 of the list at 10, 286) has the skin's dot colour, the markers' orange.
has_marker $((calendar_left + 17)) $((calendar_top + 301)) || fail "a click on the call's day listed no event"

read -r popup_width popup_height <<<"$(image_size notification.png)"
popup_size=${popup_width}x${popup_height}
popup_shown() { [ -n "$(windows_of_size "$popup_size")" ]; }
wait_seconds 170 popup_shown || fail "no reminder popup of $popup_size appeared"
waited=$(($(date +%s) - started))
# Due two minutes after the sample was made; the alarms are checked every 20 seconds.
[ "$waited" -ge 110 ] || fail "the reminder came after $waited s, before it was due"
sleep 1.5 # the fade in
popup_left=$((screen_width - popup_width))
popup_top=$((work_area_bottom - popup_height))
[ "$(windows_of_size "$popup_size")" = "+$popup_left+$popup_top" ] ||
    fail "the popup is at $(windows_of_size "$popup_size"), not at +$popup_left+$popup_top beside the panel"
screenshot e2e-demo-popup.png
program_runs

kill -TERM "$program_pid"
wait_for program_ended || fail "the program did not end on SIGTERM"
[ ! -e "$folder" ] || fail "the demo folder $folder is still there"
[ "$(user_files)" = "$before" ] || fail "the user's files changed: $(diff <(echo "$before") <(user_files))"
echo "demo: the sample's days marked, the reminder after $waited s, the folder gone and the user's files untouched"
