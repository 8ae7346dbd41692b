#!/usr/bin/env bash
# How fast the real program ends when Exit is chosen from its tray menu while a Google calendar pages without end:
# per run, the time from the Exit key press to the end of the process and the events requests the fake Google received
# after it, over n runs (10 unless given) on one private X desktop.
#   bench/app/exit_during_paging.sh build/bench/bench/app/bench_program [runs]
set -euo pipefail
export PELLMARA_TEST_SOURCE_DIR=${PELLMARA_TEST_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
program=$(realpath "$1") runs=${2:-10}
program_class=$(basename "$program")
source "$PELLMARA_TEST_SOURCE_DIR/tests/e2e/desktop.sh"

fake_requests() { curl -sf --cacert "$PELLMARA_CA_FILE" "$PELLMARA_GOOGLE_API_URL/fake/requests"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The events requests of the fake's list (standard input) received after the given Unix time in milliseconds.
requests_after() {
    python3 -c 'import json, sys
print(sum(1 for request in json.load(sys.stdin)
          if "/events" in request["target"] and request["received"] * 1000 > int(sys.argv[1])))' "$1"
}

start_desktop
start_fake_google
printf '%4s %12s %22s\n' run "exit (ms)" "requests after Exit"
for run in $(seq "$runs"); do
    start_program "$program" endless@fake
    wait_for icon_centre || fail "run $run: no tray icon appeared"
    wait_for_fetch
    read -r icon_x icon_y <<<"$(icon_centre)"
    xdotool mousemove "$icon_x" "$icon_y" click 3
    sleep 1
    xdotool key Down Down Down Down Down # Calendar, Options, Check Update, About, Exit
    fake_requests >/dev/null
    started=$(now_ms)
    xdotool key Return
    (sleep 10 && kill -KILL "$program_pid" 2>/dev/null) &
    watchdog=$!
    status=0
    wait "$program_pid" || status=$?
    ended=$(now_ms)
    kill "$watchdog" 2>/dev/null || true
    after=$(fake_requests | requests_after "$started")
    printf '%4s %12s %22s%s\n' "$run" $((ended - started)) "$after" \
        "$([ "$status" -eq 0 ] || echo "  (exit status $status)")"
done
