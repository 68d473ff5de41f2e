#!/usr/bin/env bash
# A server message in other scripts is drawn with its own letters in the real
# window: a stand-in server answers the create-account form with Cyrillic and
# Greek, then with Chinese, and with question marks of the same length; the
# pink ink of the status line must differ from that of the question marks
# (with a missing glyph the toolkit draws exactly those question marks).
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"
source "$(dirname "$E2E_LIB")/reply_steps.sh"

start_reply_server

start_xvfb
start_launcher
fill_create_form "Player One" "secret pass"
AREA=$(status_area create "Create Account")

# answer NAME TEXT: the server answers the next submit with TEXT; the window
# with that answer on screen is $SCREENSHOT_DIR/NAME.png, and the status
# line's pink ink is $E2E_TMP/NAME.ink.png (white where the text is).
answer() {
    server_answers create "Create Account" "$1" "$2" "$AREA"
    "$CONVERT" "$SCREENSHOT_DIR/$1.png" -crop "$AREA" +repage \
        -fx "(r > g + 0.3 && b > g + 0.15) ? 1 : 0" "$E2E_TMP/$1.ink.png"
}

# Question marks first, Cyrillic and Greek of the same length, then question
# marks again: the two question-mark answers must draw alike, or the
# comparison below would prove nothing.
answer other_scripts_question_marks "?????? ??? ???"
answer other_scripts_cyrillic_greek "Привет мир αβγ"
answer other_scripts_question_marks_again "?????? ??? ???"
[ "$(ink_only_in other_scripts_question_marks other_scripts_question_marks_again)" -eq 0 ] &&
    [ "$(ink_only_in other_scripts_question_marks_again other_scripts_question_marks)" -eq 0 ] ||
    fail "the same answer drew differently; the comparison cannot tell glyphs apart"
for pair in "cyrillic_greek question_marks" "question_marks cyrillic_greek"; do
    read -r a b <<<"$pair"
    count=$(ink_only_in "other_scripts_$a" "other_scripts_$b")
    [ "$count" -ge 40 ] ||
        fail "\"Привет мир αβγ\" is drawn like question marks ($count pixels of $a's ink not in $b's)"
done

# Chinese comes from whatever installed font has it.
answer other_scripts_cjk_question_marks "???? ???? ????"
answer other_scripts_cjk "你好世界 欢迎光临 再见朋友"
for pair in "cjk cjk_question_marks" "cjk_question_marks cjk"; do
    read -r a b <<<"$pair"
    count=$(ink_only_in "other_scripts_$a" "other_scripts_$b")
    [ "$count" -ge 40 ] ||
        fail "\"你好世界 …\" is drawn like question marks ($count pixels of $a's ink not in $b's)"
done

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "other scripts: all checks passed"
