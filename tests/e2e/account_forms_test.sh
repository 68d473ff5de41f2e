#!/usr/bin/env bash
# A player creates an account and then changes its password through the
# account pages of the real program, clicking and typing with xdotool,
# against the reference account server on the program's built-in endpoint
# (localhost:6678 with the development certificate).
source "$E2E_LIB"

SERVER="$BINARY_DIR/server/zelquin-account-server"
LOCATOR="$BINARY_DIR/tests/account_screens/account_widget_locator"
[ -x "$SERVER" ] || fail "the account server is not built: $SERVER"
[ -x "$LOCATOR" ] || fail "the widget locator is not built: $LOCATOR"

GREEN="0,183,74"
PINK="229,34,156"

# widget PAGE ROLE LABEL -> "LEFT TOP RIGHT BOTTOM" of the widget in the window,
# as the program lays the page out.
widget() {
    "$LOCATOR" "$1" | awk -F'\t' -v role="$2" -v label="$3" '
        $1 == role && $2 == label { print $3, $4, $5, $6; found = 1; exit }
        END { if (!found) exit 1 }' || fail "no $2 \"$3\" on the $1 page"
}

# press PAGE ROLE LABEL: a primary click on the widget's centre.
press() {
    local left top right bottom
    read -r left top right bottom <<<"$(widget "$1" "$2" "$3")"
    click $(((left + right) / 2)) $(((top + bottom) / 2))
}

# type_into PAGE HINT TEXT: clicks the text field and types as a player does.
type_into() {
    press "$1" field "$2"
    xdotool type --delay 40 "$3"
    settle 0.3
}

# count_tinted FILE green|pink GEOMETRY: pixels inside the crop whose colour
# leans clearly towards the status green RGB(0,183,74) or pink RGB(229,34,156);
# anti-aliased text has few pixels of the exact colour.
count_tinted() {
    local test
    case $2 in
        green) test="g > r + 0.2 && g > b + 0.15" ;;
        pink) test="r > g + 0.3 && b > g + 0.15" ;;
    esac
    "$CONVERT" "$1" -crop "$3" +repage -fx "($test) ? 1 : 0" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

# wait_for_status NAME green|pink GEOMETRY: screenshots until the status area
# holds text of that colour; the last one is $SCREENSHOT_DIR/NAME.png.
wait_for_status() {
    local shot count
    for _ in $(seq 40); do
        shot=$(screenshot "$1")
        count=$(count_tinted "$shot" "$2" "$3")
        [ "$count" -ge 40 ] && return 0
        sleep 0.5
    done
    fail "no $2 status text in $3 of $shot (server log: $(cat "$E2E_TMP/server.log"))"
}

# The area under the submit button of a form page, where the status line shows.
status_area() {
    local left top right bottom
    read -r left top right bottom <<<"$(widget "$1" button "$2")"
    echo "560x40+48+$((bottom + 4))"
}

# The program always talks to port 6678, so the test needs that port free.
if ss -Hltn 'sport = :6678' | grep -q .; then
    fail "port 6678 is in use, and the program can reach no other: $(ss -Hltnp 'sport = :6678')"
fi
"$SERVER" --listen 127.0.0.1:6678 --db "$E2E_TMP/accounts.db" \
    --cert "$SOURCE_DIR/assets/account_server_cert.der" \
    --key "$SOURCE_DIR/assets/dev_server_key.pem" --hash-cost min 2>"$E2E_TMP/server.log" &
SERVER_PID=$!
E2E_CLEANUP+=("kill $SERVER_PID 2>/dev/null")
for _ in $(seq 100); do
    grep -q "listening on" "$E2E_TMP/server.log" && break
    kill -0 "$SERVER_PID" 2>/dev/null || fail "the account server ended: $(cat "$E2E_TMP/server.log")"
    sleep 0.1
done
grep -q "listening on" "$E2E_TMP/server.log" || fail "the account server does not listen"

start_xvfb
start_launcher

# Launcher → Manage Account → the menu with its two cards.
press launcher button "Manage Account"
shot=$(screenshot account_menu)
read -r left top right bottom <<<"$(widget menu button "Create Account")"
[ "$(pixel "$shot" $((left + 6)) $(((top + bottom) / 2)))" = "$GREEN" ] ||
    fail "no green \"Create Account\" button on the menu ($shot)"
read -r left top right bottom <<<"$(widget menu button "Change Password")"
[ "$(pixel "$shot" $((left + 6)) $(((top + bottom) / 2)))" = "$PINK" ] ||
    fail "no pink \"Change Password\" button on the menu ($shot)"

# Create Account: type the three fields and submit.
press menu button "Create Account"
screenshot create_account_empty >/dev/null
type_into create "4–15 letters, numbers, spaces" "Player One"
type_into create "4+ ASCII characters" "secret pass"
type_into create "Re-enter your password" "secret pass"
screenshot create_account_filled >/dev/null
press create button "Create Account"
wait_for_status create_account_created green "$(status_area create "Create Account")"
grep -q "created" "$E2E_TMP/server.log" || fail "the server logged no created account"
[ "$(count_tinted "$SCREENSHOT_DIR/create_account_created.png" pink \
    "$(status_area create "Create Account")")" -eq 0 ] || fail "pink next to the green status"

# The same name again: the server refuses it and the status turns pink.
press create button "Create Account"
wait_for_status create_account_taken pink "$(status_area create "Create Account")"

# Back to the launcher, then change the new account's password.
press create button "◀ Back"
press launcher button "Manage Account"
press menu button "Change Password"
type_into change "Your username" "Player One"
type_into change "Current password" "secret pass"
type_into change "4+ ASCII characters" "another secret"
type_into change "Re-enter new password" "another secret"
press change toggle "Show"
screenshot change_password_shown >/dev/null
press change button "Change Password"
wait_for_status change_password_changed green "$(status_area change "Change Password")"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "account forms: all checks passed"
