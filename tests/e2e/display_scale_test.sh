#!/usr/bin/env bash
# The window on a scaled desktop: with the X resource Xft.dpi at 192 (what
# `xrdb -merge` sets) or GDK_SCALE=2 the window is 1300 × 1360 pixels, its
# text drawn at twice the pixels rather than enlarged; at scale 1 it stays
# 650 × 680.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

start_xvfb 1600x1500x24

size_is() {  # WIDTH HEIGHT
    local geometry hints
    geometry=$(xwininfo -id "$WINDOW_ID")
    grep -q "Width: $1\$" <<<"$geometry" && grep -q "Height: $2\$" <<<"$geometry" ||
        fail "window is not $1 × $2: $(grep -E 'Width|Height' <<<"$geometry" | tr -s ' \n' ' ')"
    hints=$(xprop -id "$WINDOW_ID" WM_NORMAL_HINTS)
    grep -q "minimum size: $1 by $2" <<<"$hints" && grep -q "maximum size: $1 by $2" <<<"$hints" ||
        fail "size hints are not $1 × $2: $hints"
}
wait_for_page() {  # NAME SCALE: the launcher page drawn, as $SCREENSHOT_DIR/NAME.png
    local s=$2
    for _ in $(seq 60); do
        shot=$(screenshot "$1")
        [ "$(count_colour "$shot" "255,153,0" "$((325 * s))x$((240 * s))+0+$((180 * s))")" -gt $((3000 * s * s)) ] &&
            return 0
        sleep 0.5
    done
    fail "the launcher page is not drawn ($shot)"
}
# The name's letters: pixels of its exact blue, and pixels on their edges
# (neither the blue nor the page). Text drawn at the window's own pixel size
# has edges one pixel wide at any scale, so its solid share grows with the
# scale; text enlarged from a smaller drawing keeps its share of blurred edges.
solid_share() {  # FILE GEOMETRY -> percent of the letters' pixels that are solid blue
    local solid page all
    solid=$(count_colour "$1" "56,162,234" "$2")
    page=$(count_colour "$1" "254,254,255" "$2")
    all=$("$CONVERT" "$1" -crop "$2" +repage -format "%[fx:w*h]" info:)
    echo $((100 * solid / (all - page)))
}

# Scale 1: nothing set.
start_launcher
size_is 650 680
wait_for_page scale_1 1
share_1=$(solid_share "$shot" 650x110+0+90)
close_launcher || fail "closing at scale 1"

# Xft.dpi 192, set on the root window as xrdb -merge does.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"
start_launcher
size_is 1300 1360
wait_for_page scale_2_xft_dpi 2
share_2=$(solid_share "$shot" 1300x220+0+180)
[ "$share_2" -ge $((share_1 + 8)) ] ||
    fail "text at scale 2 is not sharper than at 1: $share_2% solid against $share_1%"
# The pictures are 80 pixels across (40 points), the tiles where they belong.
read -r left top right bottom <<<"$(widget launcher image norvel_png)"
read -r pw ph <<<"$("$CONVERT" "$shot" -crop "100x100+$((2 * left - 10))+$((2 * top - 10))" +repage \
    -fuzz 3% -trim -format "%w %h" info:)"
[ "$pw" -ge 70 ] && [ "$pw" -le 82 ] && [ "$ph" -ge 70 ] && [ "$ph" -le 82 ] ||
    fail "the sync tile's picture spans ${pw}x$ph pixels at scale 2"
# A click lands where the player sees the button: "Manage Account" at
# twice its point position leads to the account menu.
read -r left top right bottom <<<"$(widget launcher button "Manage Account")"
xdotool mousemove --window "$WINDOW_ID" $((left + right)) $((top + bottom)) click 1
for _ in $(seq 20); do
    shot=$(screenshot scale_2_account_menu)
    [ "$(count_colour "$shot" "255,153,0" 1300x1000+0+360)" -lt 100 ] && break
    sleep 0.25
done
[ "$(count_colour "$shot" "229,34,156" 1300x1000+0+360)" -gt 2000 ] ||
    fail "a click on Manage Account at scale 2 did not open the account menu ($shot)"
close_launcher || fail "closing at scale 2"

# GDK_SCALE=2 alone.
xprop -root -remove RESOURCE_MANAGER
start_launcher GDK_SCALE=2
size_is 1300 1360
wait_for_page scale_2_gdk_scale 2
close_launcher || fail "closing with GDK_SCALE=2"
echo "display scale: all checks passed"
