# The steps a player takes on the account pages of the real window, shared
# by the window tests that walk through them. Source after lib.sh.

LOCATOR="$BINARY_DIR/tests/pages/account/account_widget_locator"
[ -x "$LOCATOR" ] || fail "the widget locator is not built: $LOCATOR"

# start_account_server: the reference server on the program's built-in
# endpoint (127.0.0.1:6678, development certificate), logging to
# $E2E_TMP/server.log; stopped when the test ends.
source "$SOURCE_DIR/scripts/dev_account_server.sh"
start_account_server() {
    local server="$BINARY_DIR/server/zelquin-account-server"
    [ -x "$server" ] || fail "the account server is not built: $server"
    # The program always talks to port 6678, so the test needs that port free.
    if dev_port_in_use; then
        fail "port 6678 is in use, and the program can reach no other: $(ss -Hltnp 'sport = :6678')"
    fi
    local started=0
    start_dev_account_server "$server" "$SOURCE_DIR" "$E2E_TMP/accounts.db" "$E2E_TMP/server.log" \
        --hash-cost min 2>"$E2E_TMP/server_start.err" || started=$?
    SERVER_PID=$DEV_SERVER_PID
    E2E_CLEANUP+=("kill $SERVER_PID 2>/dev/null")
    [ "$started" -eq 0 ] || fail "$(cat "$E2E_TMP/server_start.err"): $(cat "$E2E_TMP/server.log")"
}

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

# fill_create_form NAME PASSWORD: from the launcher page, opens Create Account
# and types the name and the password twice, without submitting.
fill_create_form() {
    press launcher button "Manage Account"
    press menu button "Create Account"
    type_into create "4–15 letters, numbers, spaces" "$1"
    type_into create "4+ ASCII characters" "$2"
    type_into create "Re-enter your password" "$2"
}

# field_text_is PAGE HINT TEXT: the field holds exactly TEXT, read back as a
# player would copy it (the field must be unmasked): click, Ctrl+A, Ctrl+C.
field_text_is() {
    press "$1" field "$2"
    xdotool key --delay 0 End ctrl+a ctrl+c
    wait_for_clipboard "$3"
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
    fail "no $2 status text in $3 of $shot"
}

# The area under the submit button of a form page, where the status line shows.
status_area() {
    local left top right bottom
    read -r left top right bottom <<<"$(widget "$1" button "$2")"
    echo "560x40+48+$((bottom + 4))"
}

# create_then_change NAME OLD NEW: through the launcher's pages, a player
# creates an account and then changes its password; both answers are green.
create_then_change() {
    fill_create_form "$1" "$2"
    press create button "Create Account"
    wait_for_status "${SHOT_PREFIX:-walk}_created" green "$(status_area create "Create Account")"
    press create button "◀ Back"
    press launcher button "Manage Account"
    press menu button "Change Password"
    type_into change "Your username" "$1"
    type_into change "Current password" "$2"
    type_into change "4+ ASCII characters" "$3"
    type_into change "Re-enter new password" "$3"
    press change button "Change Password"
    wait_for_status "${SHOT_PREFIX:-walk}_changed" green "$(status_area change "Change Password")"
}
