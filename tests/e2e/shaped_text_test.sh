#!/usr/bin/env bash
# Server messages in scripts that need shaping, drawn in the real window the
# way their readers write them: a stand-in server answers the create-account
# form with Arabic, Hebrew, Hindi, Thai, Japanese and a mixed line; each
# status line is compared with the same line drawn by another renderer
# (Pango, with the same font files at the same size): its extent, and the
# ink across it, left to right. Then an emoji drawn in its own colours, and a
# drag over part of a right-to-left line copies exactly its bytes, in the
# order they came. Screenshots: $SCREENSHOT_DIR/shaped_*.png, the references
# beside them as shaped_*_reference.png.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"
source "$(dirname "$E2E_LIB")/label_selection_steps.sh"

E2E_DIR=$(dirname "$E2E_LIB")
FONT_PYTHON=/usr/bin/python3  # Debian's, with python3-fonttools
BODY_PIXELS=12.5              # the status line's size, at one pixel a point

start_reply_server
start_xvfb
start_launcher
fill_create_form "Player One" "secret pass"

# drawn_like_reference NAME TEXT [MIN_CORRELATION]: the server answers with
# TEXT; the status line must look like Pango's drawing of it.
drawn_like_reference() {
    show_status "shaped_$1" "$2"
    local reference="$SCREENSHOT_DIR/shaped_$1_reference.png" measures
    "$FONT_PYTHON" "$E2E_DIR/reference_line.py" "$2" "$BODY_PIXELS" "$reference" >/dev/null ||
        fail "no reference drawing of \"$2\""
    measures=$("$FONT_PYTHON" "$E2E_DIR/compare_ink.py" "$STATUS_SHOT" "$STATUS_AREA" "$reference" "${3:-0.8}") ||
        fail "\"$2\" is not drawn as Pango draws it ($measures; $STATUS_SHOT against $reference)"
    echo "$1: $measures"
}

drawn_like_reference arabic "مرحبا بكم في المجتمع"
drawn_like_reference hebrew "ברוכים הבאים לקהילה"
drawn_like_reference hindi "नमस्ते, समुदाय में आपका स्वागत है"
# Thai at this size has strokes a pixel wide and marks over and under most
# letters: the two rasterisers' antialiasing moves its column profile more
# than any other script's (0.75 to 0.82 measured), while the mirror image
# stays far below (about 0.1).
drawn_like_reference thai "ยินดีต้อนรับสู่ชุมชนของเรา" 0.7
drawn_like_reference japanese "アカウントを作成しました"
drawn_like_reference mixed "Welcome, سلام 123"

# An emoji from the colour font, in its own yellow, not in the line's pink.
if fc-list :color=true file | grep -q .; then
    show_status shaped_colour_emoji "Emoji 😀 ok"
    yellow=$("$CONVERT" "$STATUS_SHOT" -crop "$STATUS_AREA" +repage \
        -fx "(r > 0.8 && g > 0.6 && b < 0.35) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:)
    [ "$yellow" -ge 15 ] || fail "the emoji is not drawn in colour ($yellow yellow pixels in $STATUS_SHOT)"
fi

# Right to left, on screen: المجتمع في بكم مرحبا. A drag from the first
# blank on the left to the third selects the two words between them, and
# the copy holds them as the text has them: بكم, a blank, في.
copy_drag_between_gaps shaped_rtl_copy "مرحبا بكم في المجتمع" 1 3 "بكم في"
# The selection's fill lies between the drag's ends and nowhere else.
left=${STATUS_AREA#*+}
left=${left%%+*}
top=${STATUS_AREA##*+}
inside=$(count_colour "$shot" "$SELECTION_FILL" "$((SELECTED_TO - SELECTED_FROM))x40+$SELECTED_FROM+$top")
outside=$(($(count_colour "$shot" "$SELECTION_FILL" "$STATUS_AREA") - inside))
[ "$inside" -ge 100 ] || fail "no selection drawn between the drag's ends ($inside pixels in $shot)"
edge=$(count_colour "$shot" "$SELECTION_FILL" "4x40+$((SELECTED_FROM - 4))+$top")
edge=$((edge + $(count_colour "$shot" "$SELECTION_FILL" "4x40+$SELECTED_TO+$top")))
[ "$outside" -le "$edge" ] || fail "the selection is drawn beyond the drag ($outside pixels outside, in $shot)"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "shaped text: all checks passed"
