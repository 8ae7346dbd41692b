# Shared by the end-to-end scripts (sourced): a private X server with openbox, xcompmgr and trayer (a 32-pixel panel
# at the bottom of a 1920x1080 screen), the fake Google over TLS, the program and the probes of its windows. Every
# process started here ends with the script.

source_dir=${PELLMARA_TEST_SOURCE_DIR:?}
output=${E2E_OUTPUT:-$(pwd)}
work=$(mktemp -d)
pids=()
readonly screen_width=1920 work_area_bottom=1048
# The window class the program's windows carry: its file name.
program_class=${program_class:-pellmara_e2e}

cleanup() {
    exec 3>&- 4>&- 5>&- 2>/dev/null || true # the fakes end when their standard input closes
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        sed "s/^/$(basename "$log" .log): /" "$log" >&2
    done
    exit 1
}

# Waits up to the given seconds for a command to succeed.
wait_seconds() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

wait_for() { wait_seconds 10 "$@"; }

start_desktop() {
    # Xvfb takes the first free display number itself and writes it once it takes connections, so desktops of other
    # runs at the same time never collide.
    Xvfb -displayfd 6 -screen 0 ${screen_width}x1080x24 -nolisten tcp -noreset 6>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    display_written() { grep -qE '^[0-9]+$' "$work/display"; }
    wait_for display_written || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
    wait_for xwininfo -root || fail "Xvfb takes no connections on $DISPLAY"
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    # A panel mapped before the window manager runs may never have its room reserved.
    window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_for window_manager_runs || fail "openbox did not start"
    xcompmgr >"$work/xcompmgr.log" 2>&1 &
    pids+=($!)
    work_area_ready() { xprop -root _NET_WORKAREA | grep "= 0, 0, $screen_width, $work_area_bottom" >/dev/null; }
    # Now and then, on a loaded machine, trayer never maps its panel; a new one does.
    for _ in 1 2 3; do
        trayer --edge bottom --align right --SetDockType true --SetPartialStrut true --widthtype request --height 32 \
            >>"$work/trayer.log" 2>&1 &
        pids+=($!)
        if wait_seconds 8 work_area_ready; then
            return 0
        fi
        kill "${pids[-1]}"
    done
    fail "the panel reserved no room: $(xprop -root _NET_WORKAREA)"
}

# Makes a throw-away CA and a certificate for 127.0.0.1 in $work/certificates (once), and points the program at the CA.
make_certificates() {
    local certificates="$work/certificates"
    [ -e "$certificates/server.pem" ] && return 0
    mkdir -p "$certificates"
    (
        cd "$certificates"
        local key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        openssl req -x509 -days 1 -subj "/CN=Pellmara e2e CA" -addext basicConstraints=critical,CA:TRUE \
            -addext keyUsage=critical,keyCertSign,cRLSign $key -keyout ca.key -out ca.pem
        openssl req -new -subj /CN=127.0.0.1 $key -keyout server.key -out server.csr
        printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' \
            >server.ext
        openssl x509 -req -days 1 -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -extfile server.ext \
            -out server.pem
    ) >"$work/openssl.log" 2>&1 || fail "openssl made no certificates: $(cat "$work/openssl.log")"
    export PELLMARA_CA_FILE="$certificates/ca.pem"
}

# Starts fake_google.py over TLS with a throw-away CA and points the program at it (token and API address, the CA,
# the fake's OAuth client).
start_fake_google() {
    local certificates="$work/certificates"
    make_certificates
    mkdir -p "$work/google-data"
    mkfifo "$work/google.in"
    python3 "$source_dir/tests/fakes/fake_google.py" --cert "$certificates/server.pem" --key "$certificates/server.key" \
        --data "$work/google-data" <"$work/google.in" >"$work/google.port" 2>"$work/google.log" &
    pids+=($!)
    exec 3>"$work/google.in"
    google_port() { grep -oE '^PORT [0-9]+' "$work/google.port" | cut -d' ' -f2; }
    wait_for grep -q '^PORT' "$work/google.port" || fail "the fake Google did not start"
    local address="https://127.0.0.1:$(google_port)"
    export PELLMARA_GOOGLE_TOKEN_URL="$address/token" PELLMARA_GOOGLE_API_URL="$address" \
        PELLMARA_E2E_CLIENT_ID=fake-client.apps.googleusercontent.com PELLMARA_E2E_CLIENT_SECRET=fake-secret
}

# Starts fake_update.py over TLS on the files of $work/update-site and points the program's update site at it.
start_fake_update() {
    local certificates="$work/certificates"
    make_certificates
    mkdir -p "$work/update-site"
    mkfifo "$work/update.in"
    python3 "$source_dir/tests/fakes/fake_update.py" --cert "$certificates/server.pem" --key "$certificates/server.key" \
        --data "$work/update-site" <"$work/update.in" >"$work/update.port" 2>"$work/update.log" &
    pids+=($!)
    exec 4>"$work/update.in"
    wait_for grep -q '^PORT' "$work/update.port" || fail "the fake update site did not start"
    export PELLMARA_UPDATE_SITE="https://127.0.0.1:$(grep -oE '^PORT [0-9]+' "$work/update.port" | cut -d' ' -f2)"
}

# Starts Radicale (tests/fakes/radicale_server.py) over TLS with the throw-away CA and one user, and sets radicale_url
# to its address.
start_radicale() {
    local user=$1 password=$2 certificates="$work/certificates"
    make_certificates
    mkfifo "$work/radicale.in"
    python3 -B "$source_dir/tests/fakes/radicale_server.py" --cert "$certificates/server.pem" \
        --key "$certificates/server.key" --folder "$work/radicale" --user "$user" --password "$password" \
        <"$work/radicale.in" >"$work/radicale.port" 2>"$work/radicale.log" &
    pids+=($!)
    exec 5>"$work/radicale.in"
    wait_for grep -q '^PORT' "$work/radicale.port" || fail "Radicale did not start"
    radicale_url="https://127.0.0.1:$(grep -oE '^PORT [0-9]+' "$work/radicale.port" | cut -d' ' -f2)"
}

# Waits until the fake Google has answered a request for events, and a moment more for the hand-over to the core.
wait_for_fetch() {
    events_requested() {
        curl -sf --cacert "$PELLMARA_CA_FILE" "$PELLMARA_GOOGLE_API_URL/fake/requests" | grep -q '/events'
    }
    wait_for events_requested || fail "the program asked the fake Google for no events"
    sleep 0.5
}

# Starts the program on a data folder as the first start seeds it, with one Google calendar of the fake Google (a
# refresh token the fake accepts, stored plainly).
start_program() {
    local program=$1 calendar_id=$2 language=${3:-en-us}
    mkdir -p "$work/home" "$work/run"
    chmod 700 "$work/run"
    cp -r "$source_dir/data/." "$work/home/"
    cat >"$work/home/settings.json" <<JSON
{"controlsettings": {"FirstDay": 0, "StartWithOS": false, "Language": "$language", "Transparency": 100},
 "calendars": [{"type": "google", "calendarid": "$calendar_id", "calendarname": "E2E", "tokentype": "Bearer",
                "refreshcode": "lifetime-3600", "updateinterval": 15}]}
JSON
    PELLMARA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" \
        ASAN_OPTIONS=detect_leaks=0 \
        "$program" >"$work/pellmara.log" 2>&1 &
    pids+=($!)
    program_pid=$!
}

# The id of the shown window of that title, waiting for it to appear.
window_named() {
    local title=$1 id=
    find_window() { id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) && [ -n "$id" ]; }
    wait_for find_window || fail "no window \"$title\" appeared"
    echo "$id"
}

click_in() {
    local window=$1 x=$2 y=$3
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 0.5
}

program_runs() { kill -0 "$program_pid" 2>/dev/null || fail "the program ended"; }
# Gone or a zombie: a child that ended stays listed until the script waits for it.
program_ended() {
    case "$(ps -o stat= -p "$program_pid")" in
    "" | Z*) return 0 ;;
    *) return 1 ;;
    esac
}

# Ends the X server under the program, as the end of a session does; the program must end too.
end_display() {
    kill "${pids[0]}"
    wait_for program_ended || fail "the program outlived its display"
}

# "+<x>+<y>" (absolute) of the program's shown windows of that size, one a line; the tree lists hidden ones too.
windows_of_size() {
    local id position
    xwininfo -root -tree | grep -E "\"$program_class\": \(\"$program_class\".* $1\+" |
        sed -E 's/^ *(0x[0-9a-f]+) .*  \+([0-9]+)\+([0-9]+)$/\1 +\2+\3/' |
        while read -r id position; do
            if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
                echo "$position"
            fi
        done
}

image_size() { identify -format '%w %h' "$source_dir/data/skin/moSkin/$1"; }

# Clicks the tray icon until the calendar window (the skin's background size) exists; the icon may be listed before
# it takes clicks. Sets calendar_left and calendar_top where the calendar belongs: on the panel at the right edge, and
# icon_centre_x and icon_centre_y where the icon takes clicks.
open_calendar() {
    local icon size absolute
    icon_geometry() { xwininfo -root -tree | grep -E "\"$program_class\": \(\"$program_class\"" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+  \+[0-9]+\+[0-9]+'; }
    wait_for icon_geometry || fail "no tray icon appeared"
    read -r size absolute <<<"$(icon_geometry | head -1)"
    local icon_width=${size%%x*} rest=${size#*x}
    local icon_height=${rest%%+*}
    local icon_x icon_y
    icon_x=$(echo "$absolute" | cut -d+ -f2)
    icon_y=$(echo "$absolute" | cut -d+ -f3)
    read -r calendar_width calendar_height <<<"$(image_size background.png)"
    calendar_left=$((screen_width - calendar_width))
    calendar_top=$((work_area_bottom - calendar_height))
    icon_centre_x=$((icon_x + icon_width / 2))
    icon_centre_y=$((icon_y + icon_height / 2))
    calendar_window() { [ -n "$(windows_of_size "${calendar_width}x${calendar_height}")" ]; }
    for _ in $(seq 10); do
        click_icon
        sleep 1
        if calendar_window; then
            break
        fi
    done
    calendar_window || fail "a click on the tray icon opened no calendar"
    sleep 0.5 # the fade
}

click_icon() { xdotool mousemove "$icon_centre_x" "$icon_centre_y" click 1; }

# "<x> <y>" of the tray icon's centre, once the panel lists it.
icon_centre() {
    xwininfo -root -tree | grep -E "\"$program_class\": \(\"$program_class\"" |
        grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+  \+[0-9]+\+[0-9]+' | head -1 |
        sed -E 's/^([0-9]+)x([0-9]+).*  \+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' |
        while read -r w h x y; do echo "$((x + w / 2)) $((y + h / 2))"; done
}

# Opens the tray menu and picks its item by the number of Down presses (1: Calendar, 2: Options, ...).
choose_menu_item() {
    read -r icon_x icon_y <<<"$(icon_centre)"
    xdotool mousemove "$icon_x" "$icon_y" click 3
    sleep 1
    xdotool key $(printf 'Down %.0s' $(seq "$1")) Return
}

# Picks the tray menu item until the condition (a command) holds within the seconds, a few times over: a menu opened
# while the program is busy may miss its keys. Returns 1 when it never held.
choose_menu_item_until() {
    local item=$1 seconds=$2
    shift 2
    for _ in $(seq 5); do
        choose_menu_item "$item"
        if wait_seconds "$seconds" "$@"; then
            return 0
        fi
    done
    return 1
}

calendar_hidden() { ! calendar_window; }

# Saves a screenshot of the screen as the current one and, under the given name, beside the test's output.
screenshot() {
    import -window root "$work/shot.png"
    cp "$work/shot.png" "$output/$1"
}

# "r g b" (0-255) of a pixel of the current screenshot.
pixel() {
    convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}

is_dark() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2")"
    [ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 90 ]
}

# Checks that the calendar lies on the panel's top edge at the screen's right edge, against the root's colour.
check_calendar_beside_panel() {
    local root_colour left=$calendar_left top=$calendar_top
    root_colour=$(pixel 100 100)
    [ "$(pixel $((left + calendar_width / 2)) $((top - 3)))" = "$root_colour" ] || fail "the calendar reaches above $top"
    [ "$(pixel $((left - 3)) $((top + 200)))" = "$root_colour" ] || fail "the calendar reaches left of $left"
    is_dark $((left + calendar_width / 2)) $((top + 3)) || fail "the calendar's top edge is not at $top"
    is_dark $((left + 3)) $((top + 200)) || fail "the calendar's left edge is not at $left"
    is_dark $((screen_width - 3)) $((top + 200)) || fail "the calendar does not reach the screen's right edge"
    is_dark $((left + calendar_width / 2)) $((work_area_bottom - 3)) || fail "the calendar does not reach the panel"
}

# Sets today_x and today_y to the centre of today's cell in the Monday-first grid of the default skin (grid at 10, 70;
# cells 40 x 31) and tomorrow_x to the centre of the cell right of it, wrapping round the week.
find_today_cell() {
    local column row
    read -r column row < <(python3 -c '
import datetime
today = datetime.date.today()
index = today.replace(day=1).weekday() + today.day - 1
print(index % 7, index // 7)')
    today_x=$((calendar_left + 22 + column * 38 + 19))
    today_y=$((calendar_top + 70 + row * 31 + 15))
    tomorrow_x=$((calendar_left + 22 + (column + 1) % 7 * 38 + 19))
}

# "x y" of the centre of the cell of the day that many days from today in the Monday-first grid of the default skin
# (grid at 22, 70; cells 38 x 31); nothing when the day lies outside the shown 42 days.
cell_of_day() {
    python3 -c '
import datetime, sys
today = datetime.date.today()
first = today.replace(day=1)
index = first.weekday() + (today - first).days + int(sys.argv[1])
if 0 <= index < 42:
    print(22 + index % 7 * 38 + 19, 70 + index // 7 * 31 + 15)' "$1"
}
# Whether the pixel at x y of the current screenshot has the orange of the event markers.
has_marker() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2")"
    [ "$r" -gt 200 ] && [ "$g" -gt 130 ] && [ "$b" -lt 120 ]
}

# Whether the sample's call, 12 minutes after its making, falls on today.
call_today() { [ "$(date -d '+12 minutes' +%F)" = "$(date +%F)" ]; }

# Checks the event marker (10 px below a cell's centre) on today's cell and none on the next day's: the skin's
# marker colour, or the calendar's colour when given as "R G B".
check_marker_on_today() {
    local r g b marker_y
    find_today_cell
    marker_y=$((today_y + 10))
    read -r r g b <<<"$(pixel "$today_x" "$marker_y")"
    if [ $# = 3 ]; then
        [ $((r - $1)) -le 20 ] && [ $(($1 - r)) -le 20 ] && [ $((g - $2)) -le 20 ] && [ $(($2 - g)) -le 20 ] &&
            [ $((b - $3)) -le 20 ] && [ $(($3 - b)) -le 20 ] ||
            fail "no marker of the calendar's colour $* on today's cell at $today_x,$marker_y: $r $g $b"
    else
        [ "$r" -gt 200 ] && [ "$g" -gt 130 ] && [ "$b" -lt 120 ] ||
            fail "no marker on today's cell at $today_x,$marker_y: $r $g $b"
    fi
    read -r r g b <<<"$(pixel "$tomorrow_x" "$marker_y")"
    [ "$r" -lt 150 ] || fail "a marker on a day without events: $r $g $b"
}

# Where the Options window's controls lie (window-relative pixels of the default size and font).
readonly settings_calendars_row="80 53" settings_add="219 303" settings_ok="542 427"

# Opens the add-calendar wizard as a user does: tray menu Options (Calendar, Options, ...), Calendars, Add. Sets
# settings and wizard to the two windows.
open_add_calendar_wizard() {
    wait_for icon_centre || fail "no tray icon appeared"
    settings_open() { xdotool search --onlyvisible --name '^Options$' >/dev/null 2>&1; }
    choose_menu_item_until 2 5 settings_open || fail "the Options item opened no window"
    settings=$(window_named Options)
    click_in "$settings" $settings_calendars_row
    click_in "$settings" $settings_add
    wizard=$(window_named "Add New Calendar")
}
