#!/usr/bin/env bash
# The tray's tip tells when the calendar last synced, in the language of the settings: once the user picks another
# language in Options and presses OK, the tip reads in it at once, although no sync pass comes to rewrite it (the fake
# Google holds the next pass back with a long Retry-After). The tip is read as a StatusNotifierItem host reads it,
# from the item's ToolTip on the session bus of dbus-run-session.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus: run under dbus-run-session"
sni=(/usr/bin/python3 "$source_dir/tests/e2e/sni_host.py")

# Where the controls lie in the Options window (window-relative pixels of the default size and font).
readonly settings_language="313 130"

start_desktop
"${sni[@]}" watch >"$work/sni.out" 2>"$work/sni.log" &
pids+=($!)
wait_for grep -qx WATCHER "$work/sni.out" || fail "the watcher did not start"
start_fake_google
start_program "$1" today@fake
wait_for grep -q '^ITEM ' "$work/sni.out" || fail "the tray icon did not register with the StatusNotifierWatcher"
read -r _ item_name item_path < <(grep '^ITEM ' "$work/sni.out" | head -1)
wait_for_fetch

tip() { "${sni[@]}" tooltip "$item_name" "$item_path" 2>>"$work/sni.log"; }
tip_says() { tip | grep -q "$1"; }
wait_for tip_says '^Last sync: ' || fail "the tip tells no sync: $(tip)"
english_tip=$(tip)

# The settings restart the calendar's worker; its next events request waits ten minutes.
curl -sf --cacert "$PELLMARA_CA_FILE" -H 'Content-Type: application/json' \
    -d '{"calendar": "today@fake", "faults": [{"status": 429, "retryAfter": "600"}]}' \
    "$PELLMARA_GOOGLE_API_URL/fake/faults" >/dev/null || fail "the fake Google took no fault"
"${sni[@]}" menu-click "$item_name" "$item_path" Options >>"$work/sni.log" 2>&1 ||
    fail "the D-Bus menu has no item Options: $(cat "$work/sni.log")"
settings=$(window_named Options)
# The list holds English, then Russian.
click_in "$settings" $settings_language
xdotool key Down Return
sleep 0.5
screenshot e2e-tray-tip-language-options.png
click_in "$settings" $settings_ok
grep -q '"Language": "ru-ru"' "$work/home/settings.json" ||
    fail "the settings keep no Russian: $(cat "$work/home/settings.json")"

wait_for tip_says '^Последняя синхронизация: ' || fail "the tip stayed in English after the switch: $(tip)"
program_runs
echo "tip before: $english_tip"
echo "tip after the switch: $(tip)"
