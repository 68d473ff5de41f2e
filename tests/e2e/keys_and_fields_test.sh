#!/usr/bin/env bash
# Held keys, Escape and the text fields' looks in the real window, with the X
# server repeating held keys: a held Backspace in a field keeps deleting, a
# held Enter or Space on a focused launch button starts the program once,
# Escape after typing keeps the text, and a field's top edge shows no
# outline at rest, gray 105 under the pointer and RGB(0, 83, 125) while
# typing goes there.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

install_recording_programs
starts() { echo $(($(lines "$sync_log") + $(lines "$aworld_log") + $(lines "$opened_log"))); }

start_xvfb
# The desktop repeats a held key after 200 ms, 30 times a second.
xset r on
xset r rate 200 30
start_launcher PATH="$E2E_TMP/opener:$PATH"
wait_for_launcher_page keys_launcher

# hold KEY SECONDS: the key down for that long, as a player's finger.
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    settle
}

# --- A held key activates a focused button once per press. Tab shows the
# focus ring on the first button; each hold must start exactly one program.
rest_pointer() { xdotool mousemove --window "$WINDOW_ID" 640 670 && settle 0.3; }
rest_pointer
xdotool key Tab
settle
for key in Return space KP_Enter; do
    before=$(starts)
    hold "$key" 2
    wait_for_lines "$sync_log" 1 || true
    settle 1  # a start still on its way would show by now
    [ "$(starts)" -eq $((before + 1)) ] ||
        fail "holding $key for 2 s started $(($(starts) - before)) programs, expected 1"
done

# --- Fields. They are read back through the clipboard: unmasked by the
# Show toggle, Ctrl+A, Ctrl+C.
press launcher button "Manage Account"
press menu button "Create Account"
press create toggle "Show"
username="4–15 letters, numbers, spaces"
password="4+ ASCII characters"

# A held Backspace keeps deleting (and shows that this X server repeats keys,
# without which the held-Enter checks above would prove nothing).
type_into create "$username" "abcdefghijklmnopqrst"
hold BackSpace 1
clipboard_set "unchanged"
press create field "$username"
xdotool key --delay 0 End ctrl+a ctrl+c
for _ in $(seq 50); do [ "$(clipboard_get)" != "unchanged" ] && break; sleep 0.1; done
left=$(clipboard_get)
[ ${#left} -le 14 ] || fail "a held Backspace deleted only $((20 - ${#left})) characters (\"$left\" left)"

# Escape after typing keeps what was typed, in a field that held text
# before and in an empty one; the keys after it reach no field.
xdotool key --delay 0 ctrl+a BackSpace
xdotool type --delay 40 "Player One"
xdotool key Escape
settle 0.3
xdotool type --delay 40 "zz"
type_into create "$password" "s3cret"
xdotool key Escape
settle 0.3
field_text_is create "$username" "Player One"
field_text_is create "$password" "s3cret"
xdotool key End
xdotool type --delay 40 "!"
xdotool key Escape
settle 0.3
field_text_is create "$password" "s3cret!"

# --- The field's top edge in each state, halfway along it.
read -r left top right bottom <<<"$(widget create field "Re-enter your password")"
edge_x=$(((left + right) / 2))
edge_of() {  # NAME: screenshot, then the top edge's colour
    local shot
    shot=$(screenshot "$1")
    pixel "$shot" "$edge_x" "$top"
}
near() {  # COLOUR_A COLOUR_B: every channel within 3
    local a b i d
    IFS=, read -r -a a <<<"$1"
    IFS=, read -r -a b <<<"$2"
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        [ ${d#-} -le 3 ] || return 1
    done
}
click 600 650  # nothing holds the focus
rest_pointer
at_rest=$(edge_of field_at_rest)
near "$at_rest" "255,255,255" || fail "a field at rest has an outline: top edge $at_rest, expected the white fill"
xdotool mousemove --window "$WINDOW_ID" "$edge_x" $(((top + bottom) / 2))
settle
hovered=$(edge_of field_hovered)
near "$hovered" "105,105,105" || fail "a hovered field's top edge is $hovered, expected gray 105"
xdotool click 1
rest_pointer
focused=$(edge_of field_focused)
near "$focused" "0,83,125" || fail "a focused field's top edge is $focused, expected 0,83,125"
# Tab moves the focus, and its outline, to the next control.
xdotool key Tab
rest_pointer
after_tab=$(edge_of field_after_tab)
near "$after_tab" "255,255,255" || fail "the field kept its focus outline after Tab: $after_tab"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "keys and fields: all checks passed"
