#!/usr/bin/env bash
# The resident set of the real program once it holds a Google calendar of n events (10 000 unless given) synced from
# the fake Google, idle in the tray of a private X desktop, beside the minimal Qt tray program's on the same desktop;
# also its anonymous part and how many of Qt's image format plugins it loaded.
#   bench/app/program_resident.sh build/bench/bench/app/bench_program build/bench/bench/provider/bench_minimal_tray [n]
set -euo pipefail
export PELLMARA_TEST_SOURCE_DIR=${PELLMARA_TEST_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
program=$(realpath "$1") minimal_tray=$(realpath "$2") events=${3:-10000}
program_class=$(basename "$program")
source "$PELLMARA_TEST_SOURCE_DIR/tests/e2e/desktop.sh"

resident_mb() { awk -v field="$2:" '$1 == field { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

start_desktop
start_fake_google
start_program "$program" "generated-$events@fake"
stored() { compgen -G "$work/cache/pellmara/*.events.json" >/dev/null; }
wait_seconds 120 stored || fail "the program stored no events"
sleep 3 # the hand-over, the alarms' first check, the allocator's trim
program_runs
echo "program holding $events events: RSS $(resident_mb "$program_pid" VmRSS) MB," \
    "anonymous $(resident_mb "$program_pid" RssAnon) MB, image format plugins $(grep -c imageformats/ "/proc/$program_pid/maps" || true)"
echo "minimal Qt tray program: RSS $("$minimal_tray") MB"
