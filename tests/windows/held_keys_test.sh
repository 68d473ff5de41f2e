#!/usr/bin/env bash
# Held keys in the Windows launcher under Wine, with the X server repeating
# held keys: Enter held for two seconds on the keyboard-focused sync button
# starts the sync tool once; a held Backspace in a field keeps deleting
# (Windows' repeated key presses do reach the program); Escape after typing
# keeps the text.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"

install="$E2E_TMP/install"
mkdir -p "$install/aworld"
cp "$WINDOWS_LAUNCHER" "$install/zelquin-launcher.exe"
cp "$START_RECORDER" "$install/aworld/zelquin_sync_doreva.exe"
record="$install/aworld/zelquin_sync_doreva.exe.log"
starts() { [ -f "$record" ] && wc -l <"$record" || echo 0; }

start_xvfb
# The desktop repeats a held key after 200 ms, 30 times a second.
xset r on
xset r rate 200 30
cd "$install"
start_wine_launcher "$install/zelquin-launcher.exe"
sleep 2 # the first frame decodes the pictures

hold() {  # KEY SECONDS
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    settle
}

# Tab puts the focus ring on the first button, the sync tool's.
xdotool mousemove --window "$WINDOW_ID" 640 670
settle 0.3
xdotool key Tab
settle
hold Return 2
for _ in $(seq 50); do [ "$(starts)" -ge 1 ] && break; sleep 0.2; done
settle 2 # a second start still on its way would show by now
[ "$(starts)" -eq 1 ] || fail "holding Enter for 2 s started the sync tool $(starts) times, expected 1"

# The fields, read back through the clipboard (unmasked by the Show toggle).
press launcher button "Manage Account"
press menu button "Create Account"
press create toggle "Show"
username="4–15 letters, numbers, spaces"
field_text() {  # HINT -> the field's text, through Ctrl+A, Ctrl+C
    clipboard_set "unchanged"
    press create field "$1"
    xdotool key --delay 50 End ctrl+a ctrl+c
    for _ in $(seq 50); do [ "$(clipboard_get)" != "unchanged" ] && break; sleep 0.1; done
    clipboard_get
}
type_into create "$username" "abcdefghijklmnopqrst"
hold BackSpace 1
left=$(field_text "$username")
[ ${#left} -le 14 ] || fail "a held Backspace deleted only $((20 - ${#left})) characters (\"$left\" left): no key repeat reaches the program, so the held Enter proved nothing"

xdotool key --delay 50 ctrl+a BackSpace
xdotool type --delay 60 "Player One"
xdotool key Escape
settle
xdotool type --delay 60 "zz"
settle
[ "$(field_text "$username")" = "Player One" ] || fail "after Escape the field holds \"$(field_text "$username")\""

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "held keys under Wine: all checks passed"
