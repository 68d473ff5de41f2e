#!/usr/bin/env bash
# The Windows launcher on a scaled display under Wine, at 125 %, 150 % and
# 200 % (the prefix's LogPixels at 120, 144 and 192 dpi): its client area is
# the 650 × 680 points in the display's pixels (1300 × 1360 at 200 %), and its
# launcher page is drawn at that pixel size, not enlarged from 650 × 680: it
# matches the Linux build's page on a desktop of the same scale (Xft.dpi).
source "$SOURCE_DIR/tests/windows/wine_lib.sh"

desktop_key='HKCU\Control Panel\Desktop'
# The prefix is shared with the other Wine tests: back to 96 dpi at the end,
# before the Wine server stops.
E2E_CLEANUP=("wine reg delete '$desktop_key' /v LogPixels /f >/dev/null 2>&1" "${E2E_CLEANUP[@]}")

start_xvfb 1600x1500x24
linux_launcher="$LINUX_BUILD_DIR/src/zelquin-launcher"

# wait_for_page NAME SCALE: screenshots until the launcher page's orange
# buttons are drawn; the last one is $SCREENSHOT_DIR/NAME.png, its path in $shot.
wait_for_page() {
    local crop
    crop=$(awk -v s="$2" 'BEGIN { printf "%dx%d+0+%d", 325 * s, 240 * s, 180 * s }')
    for _ in $(seq 60); do
        shot=$(screenshot "$1")
        [ "$(count_colour "$shot" "255,153,0" "$crop")" -gt "$(awk -v s="$2" 'BEGIN { print int(3000 * s * s) }')" ] &&
            return 0
        sleep 0.5
    done
    fail "the launcher page is not drawn ($shot)"
}

# The title's letters: the share of their pixels that are their exact blue
# (the rest are edges between letter and page).
solid_share() {  # FILE GEOMETRY -> percent
    local solid page all
    solid=$(count_colour "$1" "56,162,234" "$2")
    page=$(count_colour "$1" "254,254,255" "$2")
    all=$("$CONVERT" "$1" -crop "$2" +repage -format "%[fx:w*h]" info:)
    echo $((100 * solid / (all - page)))
}

for dpi in 120 144 192; do
    percent=$((dpi * 100 / 96))
    scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
    # 650 × 680 points in pixels; half a pixel may round either way.
    read -r want_w want_h <<<"$(awk -v d="$dpi" 'BEGIN { print 650 * d / 96, 680 * d / 96 }')"
    size_fits() { # W H
        awk -v w="$1" -v h="$2" -v W="$want_w" -v H="$want_h" \
            'BEGIN { exit !((w - W) ^ 2 <= 0.25 && (h - H) ^ 2 <= 0.25) }'
    }

    # The Linux build's page on a desktop of this scale.
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
    LAUNCHER=$linux_launcher
    start_launcher
    wait_for_page "wine_scale_${percent}_linux" "$scale"
    linux_shot=$shot
    close_launcher || fail "the Linux launcher did not close cleanly at $percent %"
    xprop -root -remove RESOURCE_MANAGER

    # The Windows build at the same scale.
    wine reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        fail "cannot set LogPixels in the prefix"
    start_wine_launcher "$WINDOWS_LAUNCHER"
    read -r client_w client_h window_dpi <<<"$(wine "$WINDOW_PROBE" 2>/dev/null | tr -d "\r")" ||
        fail "the window probe failed at $percent %"
    [ "$window_dpi" = "$dpi" ] || fail "the window reports $window_dpi dpi at $percent %, not $dpi"
    size_fits "$client_w" "$client_h" ||
        fail "client area ${client_w}x$client_h at $percent %, not ${want_w}x$want_h"
    wait_for_page "wine_scale_$percent" "$scale"
    size_fits $(identify -format '%w %h' "$shot") ||
        fail "the window is $(identify -format '%wx%h' "$shot") at $percent %"

    # The same page as the Linux build's. Where 650 points make whole pixels
    # (150 %, 200 %) both builds put every point on the same pixels: at most
    # 0.15 % of the pixels differ by more than 8 %, as at 100 %. At 125 % the
    # width is 812.5 pixels, which the two builds round differently (Windows
    # stretches 650 points over 813 pixels; Linux lays out 650.4 points at
    # 1.25): the right column moves by part of a pixel, and at most 2 % differ.
    pixels=$((client_w * client_h))
    allowed=$((pixels * 15 / 10000))
    [ $((650 * dpi % 96)) -eq 0 ] || allowed=$((pixels * 2 / 100))
    for _ in $(seq 10); do
        differing=$(compare -metric AE -fuzz 8% "$shot" "$linux_shot" null: 2>&1 || true)
        [ "${differing%%.*}" -le "$allowed" ] 2>/dev/null && break
        sleep 0.5
        shot=$(screenshot "wine_scale_$percent")
    done
    compare -fuzz 8% "$shot" "$linux_shot" "$SCREENSHOT_DIR/wine_scale_${percent}_difference.png" 2>/dev/null || true
    [ "${differing%%.*}" -le "$allowed" ] 2>/dev/null ||
        fail "$differing of $pixels pixels differ from the Linux build's page at $percent % (see $SCREENSHOT_DIR/wine_scale_${percent}_difference.png)"

    # Sharp text: the title's letters have as large a share of solid pixels as
    # the Linux build's at this scale (within 3 points). Letters drawn at
    # 100 % and enlarged have blurred edges: their share drops by 10 points
    # and more.
    title=$(awk -v s="$scale" 'BEGIN { printf "%dx%d+0+%d", 650 * s, 110 * s, 90 * s }')
    wine_share=$(solid_share "$shot" "$title")
    linux_share=$(solid_share "$linux_shot" "$title")
    [ $(((wine_share - linux_share) * (wine_share - linux_share))) -le 9 ] ||
        fail "the title is not sharp at $percent %: $wine_share % solid, the Linux build's $linux_share %"

    echo "$percent %: ${client_w}x$client_h pixels, $differing of them differ from the Linux build's," \
        "title $wine_share % solid (Linux build: $linux_share %)"

    status=0
    close_launcher || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after closing the window at $percent %"
done
echo "Windows display scale: all checks passed"
