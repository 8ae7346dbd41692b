#!/usr/bin/env bash
# Starts the program on a private X server with openbox, xcompmgr and trayer (a panel at the bottom), clicks the tray
# icon and checks the screenshot: the calendar sits on the panel's top edge at the screen's right edge, and today,
# which holds the test provider's event, carries the marker.
set -euo pipefail

program=$1
source_dir=${PELLMARA_TEST_SOURCE_DIR:?}
output=${E2E_OUTPUT:-$(pwd)}
work=$(mktemp -d)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/pellmara.log" ] && sed 's/^/program: /' "$work/pellmara.log" >&2
    exit 1
}

# Waits up to 10 s for a command to succeed.
wait_for() {
    for _ in $(seq 100); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

display=
for number in $(seq 90 150); do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        display=$number
        break
    fi
done
[ -n "$display" ] || fail "no free display number"

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for xwininfo -root || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
xcompmgr >"$work/xcompmgr.log" 2>&1 &
pids+=($!)
trayer --edge bottom --align right --SetDockType true --SetPartialStrut true --widthtype request --height 32 \
    >"$work/trayer.log" 2>&1 &
pids+=($!)
work_area_ready() { xprop -root _NET_WORKAREA | grep '= 0, 0, 1920, 1048' >/dev/null; }
wait_for work_area_ready || fail "the panel reserved no room: $(xprop -root _NET_WORKAREA)"

# A data folder as the first start seeds it, with one Google calendar.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$source_dir/data/." "$work/home/"
cat >"$work/home/settings.json" <<'JSON'
{"controlsettings": {"FirstDay": 0, "StartWithOS": false, "Language": "en-us", "Transparency": 100},
 "calendars": [{"type": "google", "calendarid": "e2e@example.com", "calendarname": "E2E", "tokentype": "Bearer",
                "refreshcode": "unused", "updateinterval": 15}]}
JSON
PELLMARA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0 "$program" >"$work/pellmara.log" 2>&1 &
pids+=($!)
program_pid=$!

icon_geometry() { xwininfo -root -tree | grep -E '"pellmara_e2e": \("pellmara_e2e"' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+  \+[0-9]+\+[0-9]+'; }
wait_for icon_geometry || fail "no tray icon appeared"
read -r size absolute <<<"$(icon_geometry | head -1)"
width=${size%%x*}
rest=${size#*x}
height=${rest%%+*}
icon_x=$(echo "$absolute" | cut -d+ -f2)
icon_y=$(echo "$absolute" | cut -d+ -f3)
skin_size=$(identify -format '%w %h' "$source_dir/data/skin/moSkin/background.png")
read -r skin_width skin_height <<<"$skin_size"
left=$((1920 - skin_width))
top=$((1048 - skin_height))

# The icon may be listed before it takes clicks, so the click is repeated until the calendar window exists.
calendar_window() { xwininfo -root -tree | grep -E "\"pellmara_e2e\".* ${skin_width}x${skin_height}\+" >/dev/null; }
for _ in $(seq 10); do
    xdotool mousemove $((icon_x + width / 2)) $((icon_y + height / 2)) click 1
    sleep 1
    if calendar_window; then
        break
    fi
done
calendar_window || fail "a click on the tray icon opened no calendar"
sleep 0.5 # the fade
import -window root "$work/shot.png"
cp "$work/shot.png" "$output/e2e-shot.png"
kill -0 "$program_pid" || fail "the program ended"

pixel() {
    convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}
is_dark() {
    read -r r g b <<<"$(pixel "$1" "$2")"
    [ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 90 ]
}

root_colour=$(pixel 100 100)
[ "$(pixel $((left + skin_width / 2)) $((top - 3)))" = "$root_colour" ] || fail "the calendar reaches above $top"
[ "$(pixel $((left - 3)) $((top + 200)))" = "$root_colour" ] || fail "the calendar reaches left of $left"
is_dark $((left + skin_width / 2)) $((top + 3)) || fail "the calendar's top edge is not at $top"
is_dark $((left + 3)) $((top + 200)) || fail "the calendar's left edge is not at $left"
is_dark $((1920 - 3)) $((top + 200)) || fail "the calendar does not reach the screen's right edge"
is_dark $((left + skin_width / 2)) $((1048 - 3)) || fail "the calendar does not reach the panel"

# Today's cell in the Monday-first grid of the default skin (grid at 10, 70; cells 40 x 31; marker 6 px above the
# cell's bottom).
read -r column row < <(python3 -c '
import datetime
today = datetime.date.today()
index = today.replace(day=1).weekday() + today.day - 1
print(index % 7, index // 7)')
marker_x=$((left + 10 + column * 40 + 20))
marker_y=$((top + 70 + row * 31 + 31 - 6))
read -r r g b <<<"$(pixel "$marker_x" "$marker_y")"
[ "$r" -gt 200 ] && [ "$g" -gt 130 ] && [ "$b" -lt 120 ] || fail "no marker on today's cell at $marker_x,$marker_y: $r $g $b"
other_column=$(((column + 1) % 7))
read -r r g b <<<"$(pixel $((left + 10 + other_column * 40 + 20)) "$marker_y")"
[ "$r" -lt 150 ] || fail "a marker on a day without events: $r $g $b"
echo "calendar at $left,$top beside the panel; marker on today's cell"
