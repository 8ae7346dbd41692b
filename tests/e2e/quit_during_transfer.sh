#!/usr/bin/env bash
# Quitting while the Google provider's transfer stalls: SIGTERM ends the program as its Exit item does, with exit code
# 0, no sanitizer report and every worker stopped in time, run after run. Needs no display (offscreen).
# Usage: quit_during_transfer.sh <program> [runs]
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

program=$1
runs=${2:-20}
start_fake_google
crashes=0
for run in $(seq "$runs"); do
    start_program "$program" stall@fake
    wait_for_fetch
    kill -TERM "$program_pid"
    program_ended() { ! kill -0 "$program_pid"; }
    wait_seconds 10 program_ended || fail "run $run: the program did not end within 10 s of SIGTERM"
    status=0
    wait "$program_pid" || status=$?
    if [ "$status" -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$work/pellmara.log"; then
        crashes=$((crashes + 1))
        cp "$work/pellmara.log" "$output/quit-during-transfer-$run.log"
        echo "run $run: exit status $status" >&2
    fi
    if grep -q 'did not stop within' "$work/pellmara.log"; then
        fail "run $run: a worker did not stop within its bound"
    fi
done
echo "$crashes of $runs runs ended badly"
[ "$crashes" -eq 0 ] || fail "$crashes of $runs runs ended with a crash or a sanitizer report"
