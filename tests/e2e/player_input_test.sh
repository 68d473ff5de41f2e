#!/usr/bin/env bash
# A fast player in the real window: clicks and right clicks on labels leave
# the clipboard alone while Ctrl+C copies a selected word; a pointer click arms no key;
# keys and clicks sent without delays (xdotool's own pace, every press and
# release arriving together) each count once, in order; a submit happens
# once per activation.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

install_recording_programs

start_account_server
start_xvfb
start_launcher PATH="$E2E_TMP/opener:$PATH"
wait_for_launcher_page input_launcher

centre_of() {  # PAGE ROLE LABEL -> "X Y"
    local left top right bottom
    read -r left top right bottom <<<"$(widget "$1" "$2" "$3")"
    echo "$(((left + right) / 2)) $(((top + bottom) / 2))"
}
geometry_of() {  # PAGE ROLE LABEL -> the widget's rectangle as WxH+X+Y
    local left top right bottom
    read -r left top right bottom <<<"$(widget "$1" "$2" "$3")"
    echo "$((right - left))x$((bottom - top))+$left+$top"
}

# --- The clipboard and the tile subtitle: a click selects nothing and
# copies nothing; a double click selects a word, which Ctrl+C copies; a right
# click never copies.
clipboard_set "copied password"
subtitle=$(geometry_of launcher label "Original experience")
press launcher label "Original experience"
xdotool key ctrl+c
settle
shot=$(screenshot input_subtitle_clicked)
[ "$(count_colour "$shot" "144,209,255" "$subtitle")" -eq 0 ] || fail "a click selected characters ($shot)"
[ "$(clipboard_get)" = "copied password" ] || fail "a left click or Ctrl+C replaced the clipboard with \"$(clipboard_get)\""
read -r left top right bottom <<<"$(widget launcher label "Original experience")"
xdotool mousemove --window "$WINDOW_ID" $((right - 4)) $(((top + bottom) / 2)) click --repeat 2 --delay 80 1
settle
xdotool key ctrl+c
wait_for_clipboard "experience"

clipboard_set "copied password"
xdotool mousemove --window "$WINDOW_ID" $(centre_of launcher label "For those who don't own a handheld") click 3
settle
[ "$(clipboard_get)" = "copied password" ] || fail "a right click replaced the clipboard with \"$(clipboard_get)\""

# --- A pointer click arms no key. Each later check follows an action that
# is handled after the keys, so the keys have been read by then.
press launcher button "Launch Zelquin Sync"
wait_for_lines "$sync_log" 1 || fail "the click started nothing"
xdotool key space Return
press launcher button "Launch ActiveWorlds"
wait_for_lines "$aworld_log" 1 || fail "ActiveWorlds was not started"
[ "$(lines "$sync_log")" -eq 1 ] || fail "Space or Enter after a click started the sync tool again"
[ "$(lines "$aworld_log")" -eq 1 ] || fail "Space or Enter started ActiveWorlds"

# With the keyboard the focus ring shows and the keys work: Shift+Tab from
# "Launch ActiveWorlds" reaches "Launch Zelquin Sync"; three Tabs from there
# reach "Open Qorra2", all sent at once.
xdotool key --delay 0 shift+Tab space
wait_for_lines "$sync_log" 2 || fail "Space on the focused button started nothing"
xdotool key --delay 0 Tab Tab Tab Return
wait_for_lines "$opened_log" 1 || fail "three quick Tabs and Enter did not open the web emulator"
[ "$(lines "$aworld_log")" -eq 1 ] && [ "$(lines "$sync_log")" -eq 2 ] ||
    fail "quick Tabs stopped short: $(lines "$aworld_log") / $(lines "$sync_log") starts"

# A double click whose presses and releases all arrive together: two starts.
xdotool mousemove --window "$WINDOW_ID" $(centre_of launcher button "Launch ActiveWorlds") \
    click --repeat 2 --delay 1 1
wait_for_lines "$aworld_log" 3 || fail "a quick double click started ActiveWorlds $(lines "$aworld_log") time(s) in all, not 3"

# --- Editing a field with quick taps. The field is read back through the
# clipboard: Ctrl+A, Ctrl+C.
press launcher button "Manage Account"
press menu button "Create Account"
press create toggle "Show"  # unmasked fields can be copied
username="4–15 letters, numbers, spaces"
press create field "$username"
xdotool type --delay 0 "abcdef"
xdotool key --delay 0 BackSpace BackSpace BackSpace
field_text_is create "$username" "abc"
xdotool key --delay 0 Home Delete End Left BackSpace
field_text_is create "$username" "c"
clipboard_set "xy"
xdotool key --delay 0 ctrl+a ctrl+v ctrl+v
field_text_is create "$username" "xyxy"

# Tab, Tab from the user name skips the toggle into the password field.
xdotool key --delay 0 End Tab Tab
xdotool type --delay 0 "secret"
xdotool key --delay 0 Tab
xdotool type --delay 0 "secret"
field_text_is create "4+ ASCII characters" "secret"
field_text_is create "Re-enter your password" "secret"

# A click on empty space takes the focus off the field: typing goes nowhere.
press create field "$username"
click 600 650
xdotool type --delay 0 "q"
field_text_is create "$username" "xyxy"

# --- One submit per activation. A click submits once; Enter and Space
# after it do nothing. A keyboard submit works once the focus ring shows;
# a second Enter after it does nothing.
submit_area=$(status_area create "Create Account")
requests() { grep -c "request kind=" "$E2E_TMP/server.log" || true; }
press create button "Create Account"
wait_for_status input_submitted green "$submit_area"
xdotool key Return space
xdotool key --delay 0 shift+Tab Tab Return  # Back, then the submit button again: ring on
wait_for_status input_submitted_again pink "$submit_area"
xdotool key Return
press create button "◀ Back"  # handled after the Enter
wait_for_launcher_page input_back_on_launcher
[ "$(requests)" -eq 2 ] || fail "$(requests) requests reached the server, expected 2: $(grep 'request kind=' "$E2E_TMP/server.log")"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "player input: all checks passed"
