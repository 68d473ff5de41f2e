# Selecting part of a status line in the real window, shared by the Linux and
# the Wine window tests. Source after lib.sh and account_steps.sh.
source "$SOURCE_DIR/tests/e2e/reply_steps.sh"

SELECTION_FILL="144,209,255"

# show_status NAME TEXT: on the create-account page (fields filled), the
# server answers the submit with TEXT; waits for the pink line, and sets
# STATUS_AREA and STATUS_SHOT (the screenshot NAME).
show_status() {
    STATUS_AREA=$(status_area create "Create Account")
    server_answers create "Create Account" "$1" "$2" "$STATUS_AREA"
    STATUS_SHOT="$SCREENSHOT_DIR/$1.png"
}

# ink_columns FILE GEOMETRY -> for every column of the crop, 1 where the
# status pink inks it and 0 where not, one per line.
ink_columns() {
    "$CONVERT" "$1" -crop "$2" +repage -fx "(r > g + 0.3 && b > g + 0.15) ? 1 : 0" \
        -scale "${2%%x*}x1!" -depth 16 txt:- |
        awk -F'[(),]' 'NR > 1 { print ($3 > 0 ? 1 : 0) }'
}

# word_gaps FILE GEOMETRY -> "FROM TO" per blank between two words (window x
# of its first and last uninked column), left to right: runs of at least 3
# uninked columns between the first and the last inked one.
word_gaps() {
    local left=${2#*+}
    left=${left%%+*}
    ink_columns "$1" "$2" | awk -v left="$left" '
        { ink[NR - 1] = $1; if ($1) { if (first == "") first = NR - 1; last = NR - 1 } }
        END {
            run = 0
            for (x = first; x <= last; x++) {
                if (!ink[x]) { if (!run) start = x; run++ }
                else { if (run >= 3) print left + start, left + start + run - 1; run = 0 }
            }
        }'
}

# status_rows FILE GEOMETRY -> "TOP BOTTOM" window rows of the pink ink.
status_rows() {
    local top=${2##*+}
    "$CONVERT" "$1" -crop "$2" +repage -fx "(r > g + 0.3 && b > g + 0.15) ? 1 : 0" \
        -format "%@" info: | awk -F'[x+]' -v top="$top" '{ print top + $4, top + $4 + $2 - 1 }'
}

# drag X1 Y X2: primary button pressed at (X1, Y), moved to X2 and released.
drag() {
    xdotool mousemove --window "$WINDOW_ID" "$1" "$2" sleep 0.15 mousedown 1 sleep 0.15 \
        mousemove --window "$WINDOW_ID" $((($1 + $3) / 2)) "$2" sleep 0.15 \
        mousemove --window "$WINDOW_ID" "$3" "$2" sleep 0.15 mouseup 1
    settle
}

# trimmed TEXT: without blanks at either end.
trimmed() {
    local text=$1
    text=${text#"${text%%[! ]*}"}
    echo "${text%"${text##*[! ]}"}"
}

# copy_drag_between_gaps NAME TEXT FIRST LAST EXPECTED: TEXT as a status
# line; a drag from the middle of the FIRST to the middle of the LAST blank
# between words (counted from 1), then Ctrl+C; the clipboard must then hold
# EXPECTED (plus at most the blank at either end, which the middle of a
# blank may or may not reach). The window with the selection is
# $SCREENSHOT_DIR/NAME.png ($shot); SELECTED_FROM / SELECTED_TO are the
# window x of the drag's ends and ROW_Y its row.
copy_drag_between_gaps() {
    show_status "$1_unselected" "$2"
    local gaps
    mapfile -t gaps < <(word_gaps "$STATUS_SHOT" "$STATUS_AREA")
    [ "${#gaps[@]}" -ge "$4" ] || fail "only ${#gaps[@]} blanks found in \"$2\" ($STATUS_SHOT)"
    local a b top bottom
    read -r a b <<<"${gaps[$(($3 - 1))]}"
    SELECTED_FROM=$(((a + b) / 2))
    read -r a b <<<"${gaps[$(($4 - 1))]}"
    SELECTED_TO=$(((a + b) / 2))
    read -r top bottom <<<"$(status_rows "$STATUS_SHOT" "$STATUS_AREA")"
    ROW_Y=$(((top + bottom) / 2))
    clipboard_set "sentinel"
    drag "$SELECTED_FROM" "$ROW_Y" "$SELECTED_TO"
    shot=$(screenshot "$1")
    [ "$(clipboard_get)" = "sentinel" ] || fail "selecting wrote \"$(clipboard_get)\" to the clipboard"
    xdotool key ctrl+c
    for _ in $(seq 100); do
        [ "$(clipboard_get)" != "sentinel" ] && break
        sleep 0.1
    done
    local copied
    copied=$(clipboard_get)
    [ "$(trimmed "$copied")" = "$5" ] && [ ${#copied} -le $((${#5} + 2)) ] ||
        fail "a drag over \"$5\" copied \"$copied\""
}
