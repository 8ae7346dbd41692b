#!/usr/bin/env bash
# Takes an update the way a user does: tray menu Check Update against the fake update site, the balloon names the new
# version, tray menu Update opens the dialog, its Update button downloads the archive, whose setup program (signed with
# a publisher key made here, which the end-to-end build trusts) starts and writes a marker file, and Pellmara ends.
set -euo pipefail
source "$(dirname "$0")/desktop.sh"

start_desktop
start_fake_google
start_fake_update

# The publisher's key pair and the signed archive.
openssl genpkey -algorithm ED25519 -out "$work/publisher.key" 2>>"$work/openssl.log"
openssl pkey -in "$work/publisher.key" -pubout -out "$work/publisher.pem" 2>>"$work/openssl.log"
export PELLMARA_E2E_PUBLISHER_KEY="$work/publisher.pem"
mkdir -p "$work/archive"
cat >"$work/archive/pellmara-setup" <<SCRIPT
#!/bin/sh
echo "started in \$(pwd)" >"$work/marker"
SCRIPT
# Padding, so the download takes several pieces.
head -c 300000 /dev/urandom | base64 | sed 's/^/# /' >>"$work/archive/pellmara-setup"
openssl pkeyutl -sign -rawin -inkey "$work/publisher.key" -in "$work/archive/pellmara-setup" \
    -out "$work/archive/pellmara-setup.sig"
python3 - "$work/archive" "$work/update-site/update.zip" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    for name in ("pellmara-setup", "pellmara-setup.sig"):
        archive.write(f"{sys.argv[1]}/{name}", name)
PYTHON

mkdir -p "$work/tmp"
TEMP="$work/tmp" start_program "$1" today@fake

# The silent check at start-up finds no manifest yet and says nothing.
site_requests() { curl -sf --cacert "$PELLMARA_CA_FILE" "$PELLMARA_UPDATE_SITE/fake/requests"; }
manifest_asked() { site_requests | grep -q update.json; }
wait_for manifest_asked || fail "the program did not look for an update at start-up"
cat >"$work/update-site/update.json" <<JSON
{"version": "1.0.0.10", "path": "https://127.0.0.1:1/wrong.zip",
 "linux64": {"path": "$PELLMARA_UPDATE_SITE/update.zip"}}
JSON

wait_for icon_centre || fail "no tray icon appeared"

# Calendar, Options, Check Update.
choose_menu_item_until 3 5 manifest_asked || fail "the Check Update item asked for no update information"
sleep 1.5
screenshot e2e-update-balloon.png

# Calendar, Options, Check Update, Update (shown now).
dialog_open() { xdotool search --onlyvisible --name '^Pellmara$' >/dev/null 2>&1; }
choose_menu_item_until 4 5 dialog_open || fail "the Update item opened no dialog"
dialog=$(window_named Pellmara)
sleep 0.5
screenshot e2e-update-dialog.png
xdotool windowactivate --sync "$dialog" key space # the Update button has the focus

wait_for test -e "$work/marker" || fail "the setup program did not start; site: $(site_requests)"
grep -q "started in $work/tmp/pellmara-update-" "$work/marker" || fail "the setup ran elsewhere: $(cat "$work/marker")"
wait_for program_ended || fail "Pellmara did not end after starting the setup"
echo "the signed setup started ($(cat "$work/marker")) and Pellmara ended"
