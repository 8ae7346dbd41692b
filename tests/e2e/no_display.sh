#!/usr/bin/env bash
# The program (argument 1) where there is no display (an ssh shell, a service): a wrong option is refused as with a
# display, and a start ends with one line instead of Qt's abort; neither touches a data folder.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PELLMARA_HOME="$work/home" ASAN_OPTIONS=detect_leaks=0 \
        "$1" "${@:2}" >"$work/out" 2>"$work/err"
    status=$?
    set -e
}
expect() { # status, the one line of standard error
    if [ "$status" -ne "$1" ] || [ "$(cat "$work/err")" != "$2" ]; then
        echo "expected exit $1 and \"$2\", got exit $status and:" >&2
        cat "$work/err" >&2
        exit 1
    fi
}

run "$1" --bogus
expect 2 "Unknown argument: --bogus"
run "$1"
expect 1 "Pellmara needs a graphical desktop; no display was found"
run "$1" --demo
expect 1 "Pellmara needs a graphical desktop; no display was found"
run "$1" --version
expect 0 ""
[ ! -e "$work/home" ] || { echo "a data folder was made without a display" >&2; exit 1; }
