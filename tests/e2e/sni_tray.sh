#!/usr/bin/env bash
# The tray of Plasma, Xfce, LXQt, Cinnamon and GNOME's AppIndicator extension: a StatusNotifierItem host on D-Bus,
# here a watcher of our own on the session bus of dbus-run-session. The program's icon registers with it (with its
# picture); Activate(x, y) at a point on the panel, as Plasma and Xfce send on a left click, opens the calendar
# beside the panel next to that point; and picking "Calendar" in the item's D-Bus menu, as the AppIndicator
# extension offers on a click, opens it again after it was hidden.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus: run under dbus-run-session"
sni=(/usr/bin/python3 "$source_dir/tests/e2e/sni_host.py")

start_desktop
"${sni[@]}" watch >"$work/sni.out" 2>"$work/sni.log" &
pids+=($!)
wait_for grep -qx WATCHER "$work/sni.out" || fail "the watcher did not start"
start_fake_google
start_program "$1" today@fake
wait_for grep -q '^ITEM ' "$work/sni.out" || fail "the tray icon did not register with the StatusNotifierWatcher"
read -r _ item_name item_path < <(grep '^ITEM ' "$work/sni.out" | head -1)
"${sni[@]}" icon "$item_name" "$item_path" >"$work/icon.log" 2>&1 || fail "the item shows no icon"
wait_for_fetch

read -r calendar_width calendar_height <<<"$(image_size background.png)"
calendar_left=$((screen_width - calendar_width))
calendar_top=$((work_area_bottom - calendar_height))
calendar_shown() { [ -n "$(windows_of_size "${calendar_width}x${calendar_height}")" ]; }

# A point on the panel near its right end, where the host would draw the icon; the pointer is there, as after a
# real click (the program places the calendar by the pointer when the host gives no icon geometry).
click_x=$((screen_width - 20)) click_y=$((work_area_bottom + 16))
xdotool mousemove "$click_x" "$click_y"
"${sni[@]}" activate "$item_name" "$item_path" "$click_x" "$click_y" >>"$work/sni.log" 2>&1 || fail "Activate failed"
wait_for calendar_shown || fail "Activate($click_x, $click_y) opened no calendar"
sleep 0.5 # the fade
screenshot e2e-sni-activate.png
check_calendar_beside_panel
[ $((click_x - calendar_left)) -le "$calendar_width" ] && [ $((click_y - work_area_bottom)) -le 32 ] ||
    fail "the calendar at $calendar_left,$calendar_top is not next to $click_x,$click_y"
check_marker_on_today

# Another window (away from the pixel that gives the desktop's colour) takes the activation; the calendar hides.
xmessage -geometry +400+300 "another window" >"$work/xmessage.log" 2>&1 &
pids+=($!)
wait_for xdotool search --name '^xmessage$' || fail "xmessage did not start"
sleep 0.3
xdotool mousemove 430 315 click 1
calendar_hidden() { ! calendar_shown; }
wait_for calendar_hidden || fail "the calendar stayed open after another window was activated"

"${sni[@]}" menu-click "$item_name" "$item_path" Calendar >>"$work/sni.log" 2>&1 ||
    fail "the D-Bus menu has no item Calendar: $(cat "$work/sni.log")"
wait_for calendar_shown || fail "picking Calendar in the D-Bus menu opened no calendar"
sleep 0.5
screenshot e2e-sni-menu.png
check_calendar_beside_panel
program_runs
echo "SNI item $item_name$item_path ($(cat "$work/icon.log")); Activate($click_x, $click_y) and the menu's Calendar" \
    "opened the calendar at $calendar_left,$calendar_top"
