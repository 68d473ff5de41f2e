#!/usr/bin/env bash
# A server message in other scripts drawn under Wine with the fonts Wine
# offers: a stand-in server answers the create-account form with Japanese,
# Korean and Chinese, then with Arabic. No character of them may be drawn
# with the glyph the launcher draws for a character no font has: that glyph
# (what an unassigned character, U+0378, adds to "Welcome") is searched for
# in the status line's ink, and the search must find it in a line that does
# hold one among real glyphs, or it would prove nothing.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"
source "$SOURCE_DIR/tests/e2e/reply_steps.sh"

CJK="アカウントを作成しました 한국어 中文"
ARABIC="مرحبا بكم في المجتمع"
NO_GLYPH=$'\xcd\xb8' # U+0378, unassigned: no font has it

start_reply_server
start_xvfb
start_wine_launcher "$WINDOWS_LAUNCHER"
fill_create_form "Player One" "secret pass"
AREA=$(status_area create "Create Account")

# answer NAME TEXT: the server answers the next submit with TEXT; the window
# is $SCREENSHOT_DIR/NAME.png and the status line's pink ink
# $E2E_TMP/NAME.ink.png: grey levels, white where the pink is full, so that
# the glyphs' anti-aliased edges count (the status line's glyphs are a few
# pixels wide).
answer() {
    server_answers create "Create Account" "$1" "$2" "$AREA"
    "$CONVERT" "$SCREENSHOT_DIR/$1.png" -crop "$AREA" +repage -colorspace RGB \
        -fx "min(1, max(0, ((r + b) / 2 - g) / 0.6))" "$E2E_TMP/$1.ink.png"
}

# Every answer first, so that the screenshots are there even when a check fails.
answer wine_other_scripts_cjk "$CJK"
answer wine_other_scripts_arabic "$ARABIC"
answer wine_other_scripts_latin "Welcome"
answer wine_other_scripts_no_glyph "Welcome$NO_GLYPH"
answer wine_other_scripts_one_missing "Welcome 中文 $NO_GLYPH 中文"

# The missing-character glyph, cut to its ink: what "Welcome" + U+0378 draws
# beyond "Welcome" alone.
"$CONVERT" "$E2E_TMP/wine_other_scripts_no_glyph.ink.png" "$E2E_TMP/wine_other_scripts_latin.ink.png" \
    -fx "max(0, u - v)" -trim +repage "$E2E_TMP/no_glyph.png"
read -r width height <<<"$("$CONVERT" "$E2E_TMP/no_glyph.png" -format "%w %h" info:)"
[ "$width" -ge 3 ] && [ "$height" -ge 5 ] ||
    fail "the answer U+0378 drew no glyph to search for (${width}x$height of ink)"

# closest_to_no_glyph NAME: how far the place in NAME's ink that looks most
# like the missing-character glyph is from it (root mean square, 0 = same).
closest_to_no_glyph() {
    local result
    # compare's exit status is 1 when the images differ: the usual answer here.
    result=$(compare -metric RMSE -dissimilarity-threshold 1 -subimage-search \
        "$E2E_TMP/$1.ink.png" "$E2E_TMP/no_glyph.png" null: 2>&1) || true
    sed -n 's/^[0-9.e+-]* (\([0-9.e+-]*\)).*/\1/p' <<<"$result" | head -n 1
}
# Measured here: about 0.05 where the glyph is, 0.29 and more in lines
# without it ("Welcome", the Japanese and the Arabic answers).
near() { awk -v d="$1" 'BEGIN { exit !(d != "" && d < 0.15) }'; }

declare -A distance
for name in one_missing cjk arabic; do
    distance[$name]=$(closest_to_no_glyph "wine_other_scripts_$name")
    [ -n "${distance[$name]}" ] || fail "no search result for $name"
    echo "$name: the place most like the missing-character glyph is at distance ${distance[$name]}"
done
near "${distance[one_missing]}" ||
    fail "the missing-character glyph is not found in \"Welcome 中文 U+0378 中文\"; the search proves nothing"
for name in cjk arabic; do
    near "${distance[$name]}" &&
        fail "the $name answer draws a character with the missing-character glyph: $SCREENSHOT_DIR/wine_other_scripts_$name.png"
    # Real glyphs, not a blank line: plenty of ink.
    count=$("$CONVERT" "$E2E_TMP/wine_other_scripts_$name.ink.png" -format "%[fx:int(mean*w*h+0.5)]" info:)
    [ "$count" -ge 150 ] || fail "the $name answer has little ink ($count pixels)"
done

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "other scripts under Wine: all checks passed"
