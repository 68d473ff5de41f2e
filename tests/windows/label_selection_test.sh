#!/usr/bin/env bash
# The Windows launcher under Wine: a drag between two word gaps of a pink
# status line selects just those words, and Ctrl+C puts exactly them (with a
# two-byte letter) on the clipboard, which Wine shares with X.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"
source "$SOURCE_DIR/tests/e2e/label_selection_steps.sh"

start_reply_server
start_xvfb
start_wine_launcher "$WINDOWS_LAUNCHER"
fill_create_form "Wine Player" "secret pass"

copy_drag_between_gaps wine_label_selection_part "Alpha Bravo Délta Charlie Echo" 1 3 "Bravo Délta"
[ "$(count_colour "$shot" "$SELECTION_FILL" "$STATUS_AREA")" -gt 100 ] ||
    fail "no selection fill on the status line ($shot)"

# A right click never copies.
clipboard_set "sentinel"
xdotool mousemove --window "$WINDOW_ID" $(((SELECTED_FROM + SELECTED_TO) / 2)) "$ROW_Y" click 3
settle
[ "$(clipboard_get)" = "sentinel" ] || fail "a right click wrote \"$(clipboard_get)\" to the clipboard"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "Windows launcher label selection: all checks passed"
