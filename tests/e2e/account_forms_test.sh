#!/usr/bin/env bash
# A player creates an account and then changes its password through the
# account pages of the real program, clicking and typing with xdotool,
# against the reference account server on the program's built-in endpoint
# (localhost:6678 with the development certificate).
source "$E2E_LIB"

source "$(dirname "$E2E_LIB")/account_steps.sh"
start_account_server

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
