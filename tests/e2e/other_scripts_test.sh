#!/usr/bin/env bash
# A server message in other scripts is drawn with its own letters in the real
# window: a stand-in server answers the create-account form with Cyrillic and
# Greek, then with Chinese, and with question marks of the same length; the
# pink ink of the status line must differ from that of the question marks
# (with a missing glyph the toolkit draws exactly those question marks).
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

if ss -Hltn 'sport = :6678' | grep -q .; then
    fail "port 6678 is in use, and the program can reach no other: $(ss -Hltnp 'sport = :6678')"
fi
REPLY="$E2E_TMP/reply.txt"
: >"$REPLY"
python3 "$(dirname "$E2E_LIB")/reply_server.py" 6678 "$SOURCE_DIR/assets/account_server_cert.der" \
    "$SOURCE_DIR/assets/dev_server_key.pem" "$REPLY" >"$E2E_TMP/server.out" 2>"$E2E_TMP/server.err" &
SERVER_PID=$!
E2E_CLEANUP+=("kill $SERVER_PID 2>/dev/null")
for _ in $(seq 100); do
    grep -q "listening" "$E2E_TMP/server.out" && break
    kill -0 "$SERVER_PID" 2>/dev/null || fail "the reply server ended: $(cat "$E2E_TMP/server.err")"
    sleep 0.1
done
grep -q "listening" "$E2E_TMP/server.out" || fail "the reply server does not listen"

start_xvfb
start_launcher
press launcher button "Manage Account"
press menu button "Create Account"
type_into create "4–15 letters, numbers, spaces" "Player One"
type_into create "4+ ASCII characters" "secret pass"
type_into create "Re-enter your password" "secret pass"
AREA=$(status_area create "Create Account")

# answer NAME TEXT: the server answers the next submit with TEXT; the window
# with that answer on screen is $SCREENSHOT_DIR/NAME.png, and the status
# line's pink ink is $E2E_TMP/NAME.ink.png (white where the text is).
replies=0
answer() {
    printf '%s' "$2" >"$REPLY"
    press create button "Create Account"
    replies=$((replies + 1))
    for _ in $(seq 100); do
        [ "$(grep -c '^replied' "$E2E_TMP/server.out")" -ge "$replies" ] && break
        sleep 0.1
    done
    [ "$(grep -c '^replied' "$E2E_TMP/server.out")" -ge "$replies" ] ||
        fail "the server never answered: $(cat "$E2E_TMP/server.err")"
    settle
    wait_for_status "$1" pink "$AREA"
    "$CONVERT" "$SCREENSHOT_DIR/$1.png" -crop "$AREA" +repage \
        -fx "(r > g + 0.3 && b > g + 0.15) ? 1 : 0" "$E2E_TMP/$1.ink.png"
}

# ink_only_in A B: pixels inked in A's status line and blank in B's.
ink_only_in() {
    "$CONVERT" "$E2E_TMP/$1.ink.png" "$E2E_TMP/$2.ink.png" -fx "(u > 0.5 && v < 0.5) ? 1 : 0" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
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
