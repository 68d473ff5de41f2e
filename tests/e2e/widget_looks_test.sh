#!/usr/bin/env bash
# What each widget looks like in each state, read from the pixels of the real
# window: the coloured buttons' outline (white at alpha 64 in premultiplied
# terms over their fill), the theme button's text at rest and hovered, a
# selectable label at rest, hovered and with a word selected, and the Show/Hide toggle's
# box at rest, hovered and on.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

start_xvfb
start_launcher
wait_for_launcher_page looks_launcher

rect_of() {  # PAGE ROLE LABEL -> "LEFT TOP RIGHT BOTTOM"
    widget "$1" "$2" "$3"
}
geometry() {  # LEFT TOP RIGHT BOTTOM [GROW] -> WxH+X+Y
    local g=${5:-0}
    echo "$(($3 - $1 + 2 * g))x$(($4 - $2 + 2 * g))+$(($1 - g))+$(($2 - g))"
}
hover() {  # PAGE ROLE LABEL: the pointer rests on the widget's centre
    local left top right bottom
    read -r left top right bottom <<<"$(rect_of "$@")"
    xdotool mousemove --window "$WINDOW_ID" $(((left + right) / 2)) $(((top + bottom) / 2))
    settle
}
rest() { xdotool mousemove --window "$WINDOW_ID" 640 670 && settle; }
# The darkest gray level in a crop: the text colour where the glyphs are solid.
darkest() {
    "$CONVERT" "$1" -crop "$2" +repage -colorspace gray -format "%[fx:int(255*minima+0.5)]" info:
}
# near COLOUR_A COLOUR_B: every channel within 3.
near() {
    local a b
    IFS=, read -r -a a <<<"$1"
    IFS=, read -r -a b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -le 3 ] || return 1
    done
}

# --- The outline of the coloured buttons: 137 added to (255 - 64) / 255 of
# the fill below, per channel.
buttons=(
    "launcher|Launch Zelquin Sync|255,252,137"  # over 255,153,0
    "launcher|Launch ActiveWorlds|179,255,255"  # over 56,162,234
    "launcher|Manage Account|137,255,192"       # over 0,183,74
    "launcher|Open Qorra2|227,201,255"          # over 120,86,255
)
for row in "${buttons[@]}"; do
    IFS='|' read -r page label expected <<<"$row"
    read -r left top right bottom <<<"$(rect_of "$page" button "$label")"
    middle=$(((left + right) / 2))
    found=""
    for y in $((top - 1)) $top $((top + 1)); do
        colour=$(pixel "$shot" $middle $y)
        near "$colour" "$expected" && found=$colour
    done
    [ -n "$found" ] || fail "\"$label\": outline is $(pixel "$shot" $middle $top), expected $expected"
done

# --- A selectable label: no box at rest nor hovered; a double click on its
# last word fills only that word with the selection's RGB(144, 209, 255) and
# draws it dark blue, while the first word keeps the label's gray 110.
read -r -a sub <<<"$(rect_of launcher label "Original experience")"
box=$(geometry "${sub[@]}" 3)
at_rest=$(count_colour "$shot" "220,220,220" "$box")  # anti-aliased text has a few
hover launcher label "Original experience"
shot=$(screenshot looks_label_hovered)
[ "$(count_colour "$shot" "220,220,220" "$box")" -le $((at_rest + 10)) ] ||
    fail "a hover box behind the label ($shot)"
[ "$(count_colour "$shot" "144,209,255" "$box")" -eq 0 ] || fail "hovering selected something ($shot)"
xdotool mousemove --window "$WINDOW_ID" $((sub[2] - 4)) $(((sub[1] + sub[3]) / 2)) click --repeat 2 --delay 80 1
settle
rest
shot=$(screenshot looks_label_word_selected)
middle=$(((sub[0] + sub[2]) / 2))
first_half=$(geometry "${sub[0]}" "${sub[1]}" $((middle - 12)) "${sub[3]}")
second_half=$(geometry $((middle + 12)) "${sub[1]}" "${sub[2]}" "${sub[3]}")
[ "$(count_colour "$shot" "144,209,255" "$second_half")" -gt 100 ] || fail "no selection fill on the last word ($shot)"
[ "$(count_colour "$shot" "144,209,255" "$first_half")" -eq 0 ] || fail "the fill reaches the first word ($shot)"
dark_blue=$("$CONVERT" "$shot" -crop "$second_half" +repage \
    -fx "(b > r + 0.25 && g > r + 0.1 && b < 0.75) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:)
[ "$dark_blue" -ge 20 ] || fail "the selected word is not dark blue ($dark_blue pixels, $shot)"
level=$(darkest "$shot" "$first_half")
[ "$level" -ge 100 ] && [ "$level" -le 120 ] || fail "the first word is no longer gray 110 but reaches $level ($shot)"
xdotool key Escape
settle

# --- The theme button "◀ Back": text gray 60 at rest, black when hovered.
press launcher button "Manage Account"
rest
read -r -a back <<<"$(rect_of menu button "◀ Back")"
text_area=$(geometry $((back[0] + 20)) $((back[1] + 8)) $((back[2] - 20)) $((back[3] - 8)))
shot=$(screenshot looks_back_rest)
level=$(darkest "$shot" "$text_area")
[ "$level" -ge 55 ] && [ "$level" -le 66 ] || fail "Back's text at rest reaches gray $level, expected 60"
hover menu button "◀ Back"
shot=$(screenshot looks_back_hovered)
level=$(darkest "$shot" "$text_area")
[ "$level" -le 8 ] || fail "Back's text when hovered reaches only gray $level, expected black"

# --- The Show/Hide toggle: at rest text gray 60 without a box; hovered the
# hovered fill and black text; on the selection's look.
press menu button "Create Account"
rest
read -r -a toggle <<<"$(rect_of create toggle "Show")"
toggle_box=$(geometry "${toggle[@]}")
shot=$(screenshot looks_toggle_rest)
# (Its small text never covers a whole pixel, so its colours per state are
# checked where the program records them; here the boxes behind it.)
at_rest=$(count_colour "$shot" "220,220,220" "$toggle_box")
hover create toggle "Show"
shot=$(screenshot looks_toggle_hovered)
[ "$(count_colour "$shot" "220,220,220" "$toggle_box")" -gt $((at_rest + 100)) ] ||
    fail "no hovered fill behind the toggle"
xdotool click 1
settle
rest
shot=$(screenshot looks_toggle_on)
[ "$(count_colour "$shot" "144,209,255" "$toggle_box")" -gt 100 ] || fail "the toggle that is on lacks the selection fill"
[ "$(count_colour "$shot" "0,83,125" "$(geometry "${toggle[@]}" 1)")" -gt 15 ] ||
    fail "the toggle that is on lacks the selection's dark blue outline"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "widget looks: all checks passed"
