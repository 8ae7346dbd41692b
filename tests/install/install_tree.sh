#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a packager see there.
# Usage: install_tree.sh <build folder> <application id> <version>
set -euo pipefail
build=$1 id=$2 version=$3
work=$(mktemp -d)
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
share=$prefix/share

[ -x "$prefix/bin/pellmara" ] || fail "no program in bin/"
for seed in settings.json locale/locale_en-us.json locale/locale_ru-ru.json skin/moSkin/skin.json; do
    [ -f "$share/pellmara/$seed" ] || fail "the data seed lacks $seed"
done

# The default skin's pictures come with their double-size pictures for screens above 1 device pixel per window unit.
for picture in "$share/pellmara/skin/moSkin/"*.png; do
    case $picture in *@2x.png) continue ;; esac
    double=${picture%.png}@2x.png
    [ -f "$double" ] || fail "the skin lacks $(basename "$double")"
    read -r width height <<<"$(identify -format '%w %h' "$picture")"
    [ "$(identify -format '%w %h' "$double")" = "$((2 * width)) $((2 * height))" ] ||
        fail "$double is not twice the size of $(basename "$picture")"
done

entry=$share/applications/$id.desktop
[ -f "$entry" ] || fail "no desktop entry $entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec_program" ] || fail "the desktop entry runs $exec_program, which bin/ lacks"

icons=$share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
    icon=$icons/${size}x$size/apps/$id.png
    [ -f "$icon" ] || fail "no ${size} px icon"
    [ "$(identify -format '%w %h' "$icon")" = "$size $size" ] || fail "$icon is $(identify -format '%wx%h' "$icon")"
done
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$icons/scalable/apps/$id.svg" ||
    fail "the scalable icon is no XML document"

metainfo=$share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metadata"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "$(cat "$work/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata launches another entry"
newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest_release" = "$version" ] || fail "the newest release in the metadata is $newest_release, the program is $version"

# Help and version answer without a display, naming the program as it was started.
help=$(DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/pellmara" --help) || fail "--help failed"
grep -qF "Usage: $prefix/bin/pellmara [options]" <<<"$help" || fail "--help says: $help"
[ "$(DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/pellmara" --version)" = "Pellmara $version" ] || fail "--version is wrong"

# On a Wayland session the program asks for Qt's xcb platform (XWayland) before it starts, and logs it (the test
# build logs to standard error). The display named here does not exist, so Qt's xcb plugin says it cannot connect to
# it, and the program ends.
wayland_log=$(env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-pellmara-test DISPLAY=:4095 XDG_SESSION_TYPE=wayland \
    PELLMARA_HOME="$work/wayland-home" ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/pellmara" 2>&1 || true)
grep -q "running through XWayland on DISPLAY=:4095" <<<"$wayland_log" || fail "no XWayland choice logged: $wayland_log"
grep -q "qt.qpa.xcb: could not connect to display :4095" <<<"$wayland_log" || fail "Qt did not try xcb: $wayland_log"

# Moved elsewhere, as a package or an unpacked archive is: the program still seeds its data folder from the share/
# folder beside its bin/ (a file found only there proves which seed was copied).
echo installed >"$share/pellmara/installed-seed"
mv "$prefix" "$work/moved"
home=$work/home
mkdir -m 700 "$work/run"
PELLMARA_HOME=$home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "$work/moved/bin/pellmara" >"$work/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 100); do
    [ -f "$home/installed-seed" ] && [ -f "$home/settings.json" ] && break
    sleep 0.1
done
[ -f "$home/installed-seed" ] || fail "the moved program did not seed from its share/pellmara: $(cat "$work/program.log")"
kill -TERM "$program_pid"
wait "$program_pid" || fail "the program ended with $? on SIGTERM: $(cat "$work/program.log")"
program_pid=
echo "installed tree complete and valid; the moved program seeded its data folder from it"
