#!/usr/bin/env bash
# Selecting part of a status line in the real window: a drag between two
# word gaps selects just those words, drawn in the selection's look while the
# rest stays pink, and Ctrl+C copies exactly them; a double click selects a
# word (with a two-byte letter); a right click, a click elsewhere and Escape
# never touch the clipboard; the last two end the selection.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"
source "$(dirname "$E2E_LIB")/label_selection_steps.sh"

start_reply_server
start_xvfb
start_launcher
fill_create_form "Player One" "secret pass"

message="Alpha Bravo Charlie Délta Echo"
copy_drag_between_gaps label_selection_part "$message" 1 3 "Bravo Charlie"

# The pixels: the selection's fill from one end of the drag to the other and
# nowhere else; inside it dark blue text and no pink; outside it the pink.
left=${STATUS_AREA#*+}
left=${left%%+*}
read -r top bottom <<<"$(status_rows "$STATUS_SHOT" "$STATUS_AREA")"
height=$((bottom - top + 1))
inside="$((SELECTED_TO - SELECTED_FROM - 6))x$height+$((SELECTED_FROM + 3))+$top"
before="$((SELECTED_FROM - left - 4))x$height+$left+$top"
after="$((left + 560 - SELECTED_TO - 4))x$height+$((SELECTED_TO + 4))+$top"
fill=$(count_colour "$shot" "$SELECTION_FILL" "$inside")
[ "$fill" -gt $(((SELECTED_TO - SELECTED_FROM - 6) * height / 3)) ] ||
    fail "only $fill pixels of the selection's fill behind the selected words ($shot)"
[ "$(count_colour "$shot" "$SELECTION_FILL" "$before")" -eq 0 ] &&
    [ "$(count_colour "$shot" "$SELECTION_FILL" "$after")" -eq 0 ] ||
    fail "the selection's fill reaches beyond the drag ($shot)"
dark_blue=$("$CONVERT" "$shot" -crop "$inside" +repage \
    -fx "(b > r + 0.25 && g > r + 0.1 && b < 0.75) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:)
[ "$dark_blue" -ge 30 ] || fail "the selected words are not drawn in dark blue ($dark_blue pixels, $shot)"
[ "$(count_tinted "$shot" pink "$inside")" -eq 0 ] || fail "pink left in the selection ($shot)"
[ "$(count_tinted "$shot" pink "$before")" -ge 20 ] && [ "$(count_tinted "$shot" pink "$after")" -ge 20 ] ||
    fail "the unselected words lost their pink ($shot)"

# A right click on the selection and one beside it change nothing.
clipboard_set "sentinel"
xdotool mousemove --window "$WINDOW_ID" $(((SELECTED_FROM + SELECTED_TO) / 2)) "$ROW_Y" click 3
xdotool mousemove --window "$WINDOW_ID" $((SELECTED_FROM - 10)) "$ROW_Y" click 3
settle
shot=$(screenshot label_selection_right_clicked)
[ "$(clipboard_get)" = "sentinel" ] || fail "a right click wrote \"$(clipboard_get)\" to the clipboard"
[ "$(count_colour "$shot" "$SELECTION_FILL" "$inside")" -eq "$fill" ] ||
    fail "a right click changed the selection ($shot)"

# Escape ends the selection: no fill, and Ctrl+C copies nothing.
xdotool key Escape
settle
shot=$(screenshot label_selection_escaped)
[ "$(count_colour "$shot" "$SELECTION_FILL" "$STATUS_AREA")" -eq 0 ] || fail "Escape kept the selection ($shot)"
xdotool key ctrl+c
settle
[ "$(clipboard_get)" = "sentinel" ] || fail "Ctrl+C without a selection wrote \"$(clipboard_get)\""

# A double click on the word after the third gap selects that word, whose
# second letter takes two bytes.
mapfile -t gaps < <(word_gaps "$STATUS_SHOT" "$STATUS_AREA")
read -r _ third_end <<<"${gaps[2]}"
read -r fourth_start _ <<<"${gaps[3]}"
xdotool mousemove --window "$WINDOW_ID" $(((third_end + fourth_start) / 2)) "$ROW_Y" \
    click --repeat 2 --delay 80 1
settle
xdotool key ctrl+c
wait_for_clipboard "Délta"

# A click on empty space ends the selection.
shot=$(screenshot label_selection_word)
[ "$(count_colour "$shot" "$SELECTION_FILL" "$STATUS_AREA")" -gt 50 ] || fail "the double click selected nothing ($shot)"
click 600 660
shot=$(screenshot label_selection_clicked_away)
[ "$(count_colour "$shot" "$SELECTION_FILL" "$STATUS_AREA")" -eq 0 ] ||
    fail "a click elsewhere kept the selection ($shot)"
clipboard_set "sentinel"
xdotool key ctrl+c
settle
[ "$(clipboard_get)" = "sentinel" ] || fail "Ctrl+C after a click elsewhere wrote \"$(clipboard_get)\""

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "label selection: all checks passed"
