# The stand-in account server that answers with a chosen text, shared by the
# window tests that need a server's message on screen (Linux and Wine).
# Source after lib.sh and account_steps.sh.

# start_reply_server [REQUESTS]: the stand-in server on 127.0.0.1:6678 that
# answers each request with the text of $REPLY (always "refused": a pink
# status line); with REQUESTS, it appends each request's bytes there in hex.
start_reply_server() {
    if ss -Hltn 'sport = :6678' | grep -q .; then
        fail "port 6678 is in use, and the program can reach no other: $(ss -Hltnp 'sport = :6678')"
    fi
    REPLY="$E2E_TMP/reply.txt"
    REPLIES_SENT=0
    : >"$REPLY"
    python3 "$SOURCE_DIR/tests/e2e/reply_server.py" 6678 "$SOURCE_DIR/assets/account_server_cert.der" \
        "$SOURCE_DIR/assets/dev_server_key.pem" "$REPLY" "$@" \
        >"$E2E_TMP/server.out" 2>"$E2E_TMP/server.err" &
    REPLY_SERVER_PID=$!
    E2E_CLEANUP+=("kill $REPLY_SERVER_PID 2>/dev/null")
    for _ in $(seq 100); do
        grep -q "listening" "$E2E_TMP/server.out" && return 0
        kill -0 "$REPLY_SERVER_PID" 2>/dev/null || fail "the reply server ended: $(cat "$E2E_TMP/server.err")"
        sleep 0.1
    done
    fail "the reply server does not listen"
}

# server_answers PAGE BUTTON NAME TEXT AREA: the server answers the next
# submit (BUTTON on PAGE) with TEXT; waits until it has replied and the pink
# status line is in AREA of the screenshot NAME.
server_answers() {
    local page=$1 button=$2 name=$3 text=$4 area=$5
    printf '%s' "$text" >"$REPLY"
    press "$page" button "$button"
    REPLIES_SENT=$((REPLIES_SENT + 1))
    for _ in $(seq 150); do
        [ "$(grep -c '^replied' "$E2E_TMP/server.out")" -ge "$REPLIES_SENT" ] && break
        sleep 0.1
    done
    [ "$(grep -c '^replied' "$E2E_TMP/server.out")" -ge "$REPLIES_SENT" ] ||
        fail "the server never answered: $(cat "$E2E_TMP/server.err")"
    settle
    wait_for_status "$name" pink "$area"
}

# ink_only_in A B: pixels inked in A's status line and blank in B's (the
# masks $E2E_TMP/A.ink.png and $E2E_TMP/B.ink.png, white where text is).
ink_only_in() {
    "$CONVERT" "$E2E_TMP/$1.ink.png" "$E2E_TMP/$2.ink.png" -fx "(u > 0.5 && v < 0.5) ? 1 : 0" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
