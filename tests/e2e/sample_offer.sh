#!/usr/bin/env bash
# The program (argument 1) starts on a fresh data folder without calendars, in the language of argument 2 (en-us or
# ru-ru). Checks from the screen: the calendar opened from the tray shows the offer "Add the sample calendar" under the
# empty list's text; a click on the offer adds the sample as an iCalendar calendar to settings.json and the file into
# the data folder, and the calendar then marks today (the sample's call).
set -euo pipefail
program_class=$(basename "$1")
source "$(dirname "$0")/desktop.sh"
language=${2:-en-us}

start_desktop
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$source_dir/data/." "$work/home/"
cat >"$work/home/settings.json" <<JSON
{"controlsettings": {"FirstDay": 0, "StartWithOS": false, "Language": "$language", "Transparency": 100},
 "calendars": []}
JSON
# No update check may reach the maker's site: the address refuses at once.
PELLMARA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PELLMARA_UPDATE_SITE=https://127.0.0.1:9 \
    ASAN_OPTIONS=detect_leaks=0 "$1" >"$work/pellmara.log" 2>&1 &
pids+=($!)
program_pid=$!

open_calendar
screenshot "e2e-sample-offer-$language.png"
program_runs

# The rows of the list (at 10, 286 in the default skin) that hold its text colour, as "first last" blocks of rows.
list_left=$((calendar_left + 10)) list_top=$((calendar_top + 286))
text_blocks() {
    convert "$work/shot.png" -crop "280x124+$list_left+$list_top" +repage -fuzz 12% -fill white -opaque '#B4BED0' \
        -fill black +opaque white -colorspace gray -scale '1x124!' -depth 8 txt:- |
        awk -F'[,:() ]+' 'BEGIN { start = -1 }
            NR > 1 && $3 > 0 { if (start < 0 || $2 - last > 2) { if (start >= 0) print start, last; start = $2 } last = $2 }
            END { if (start >= 0) print start, last }'
}
mapfile -t blocks < <(text_blocks)
[ "${#blocks[@]}" -ge 2 ] || fail "the empty list shows no offer under its text: ${blocks[*]:-nothing}"
read -r offer_first offer_last <<<"${blocks[-1]}"
offer_y=$((list_top + (offer_first + offer_last) / 2))
echo "text blocks of the empty list: ${blocks[*]}; clicking the offer at $offer_y"

xdotool mousemove $((list_left + 140)) "$offer_y" click 1
sample_added() { grep -q '"type": "ical"' "$work/home/settings.json"; }
wait_for sample_added || fail "a click on the offer added no calendar: $(cat "$work/home/settings.json")"
grep -q "\"source\": \"$work/home/pellmara-sample.ics\"" "$work/home/settings.json" ||
    fail "the calendar does not read the sample file: $(cat "$work/home/settings.json")"
grep -q '^BEGIN:VCALENDAR' "$work/home/pellmara-sample.ics" || fail "no sample file in the data folder"
sleep 1
screenshot "e2e-sample-added-$language.png"
program_runs
# The call's day: today, unless the call falls on the next day in the last minutes of today.
read -r x y <<<"$(cell_of_day "$(call_today && echo 0 || echo 1)")"
has_marker $((calendar_left + x)) $((calendar_top + y + 10)) ||
    fail "no marker on the call's day after the sample was added: $(pixel $((calendar_left + x)) $((calendar_top + y + 10)))"
echo "the offer added the sample; the call's day is marked"
