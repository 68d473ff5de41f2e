#!/usr/bin/env bash
# Characters beyond U+FFFF in the real window. A player types an emoji into
# the change-password form's current password (xdotool, as a keyboard
# sends it) and pastes another: the request must carry their exact UTF-8
# bytes (F0 9F 8E AE, F0 9F 98 80), not those of U+FFFD (EF BF BD). A stand-in server answers "Welcome 🎮", and
# "Welcome" with U+FFFD, which the toolkit draws in place of a character it
# cannot hold: the status line must differ between the two. The emoji is
# drawn in its own colours where a colour emoji font is installed, else as a
# thin line drawing in the line's pink (faint pink counts as ink here).
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"
source "$(dirname "$E2E_LIB")/reply_steps.sh"

REQUESTS="$E2E_TMP/requests.hex"
start_reply_server "$REQUESTS"

start_xvfb
# The emoji gets a key of its own for the whole test, as on a keyboard
# layout that has it. Left to itself, xdotool maps a spare key to it for
# each press and maps it back right after; a launcher that reads the press
# after that (a busy machine) looks the key up in the restored map and gets
# no character.
spare=$(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" { last = $2 } END { print last }')
[ -n "$spare" ] || fail "no spare key code in the X server's keyboard map"
xmodmap -e "keycode $spare = U1F3AE"
start_launcher
press launcher button "Manage Account"
press menu button "Change Password"
type_into change "Your username" "player"
type_into change "Current password" "old🎮"
# ... and pastes another after it from the clipboard.
clipboard_set "😀"
xdotool key ctrl+v
settle 0.3
type_into change "4+ ASCII characters" "brand new"
type_into change "Re-enter new password" "brand new"
AREA=$(status_area change "Change Password")

# answer NAME TEXT: the server answers the next submit with TEXT; the status
# line's pink ink is then $E2E_TMP/NAME.ink.png (white where the text is).
answer() {
    server_answers change "Change Password" "$1" "$2" "$AREA"
    "$CONVERT" "$SCREENSHOT_DIR/$1.png" -crop "$AREA" +repage \
        -fx "(r > g + 0.1 && b > g + 0.05) ? 1 : 0" "$E2E_TMP/$1.ink.png"
}

# differing A B: pixels of the status line whose colour differs between the
# two answers' screenshots (by more than faint anti-aliasing noise).
differing() {
    "$CONVERT" "$SCREENSHOT_DIR/$1.png" "$SCREENSHOT_DIR/$2.png" -compose difference -composite \
        -crop "$AREA" +repage -fx "(r + g + b > 0.15) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

answer wide_characters_replacement "Welcome �"
answer wide_characters_emoji "Welcome 🎮"
answer wide_characters_replacement_again "Welcome �"

# Every request carried the password's bytes: "old" then the two emoji.
[ "$(wc -l <"$REQUESTS")" -eq 3 ] || fail "the server read $(wc -l <"$REQUESTS") requests, not 3"
grep -q "efbfbd" "$REQUESTS" && fail "an emoji reached the server as U+FFFD (EF BF BD)"
[ "$(grep -c "6f6c64f09f8eaef09f9880" "$REQUESTS")" -eq 3 ] ||
    fail "the requests do not carry \"old\" + F0 9F 8E AE + F0 9F 98 80: $(cat "$REQUESTS")"

# The same answer draws alike, or the comparison below would prove nothing.
[ "$(differing wide_characters_replacement wide_characters_replacement_again)" -eq 0 ] ||
    fail "the same answer drew differently; the comparison cannot tell glyphs apart"
count=$(differing wide_characters_emoji wide_characters_replacement)
[ "$count" -ge 30 ] || fail "\"Welcome 🎮\" is drawn like U+FFFD ($count pixels differ)"
# The emoji is drawn: pixels right of "Welcome" that the same text without
# it leaves as they were (in whatever colour the emoji is drawn).
answer wide_characters_plain "Welcome"
count=$(differing wide_characters_emoji wide_characters_plain)
[ "$count" -ge 25 ] || fail "nothing is drawn after \"Welcome\" ($count pixels)"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "wide characters: all checks passed"
