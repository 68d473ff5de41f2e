#!/usr/bin/env bash
# The launcher page in a real window, as a player sees and uses it: four
# tiles with their pictures, titles, subtitles and coloured buttons; the
# small logo with hard pixel edges; and the buttons' actions, with a copy of
# the program beside a test "aworld" folder and a stand-in browser opener.
source "$E2E_LIB"

url=$(sed -n 's/.*web_emulator_url = "\(.*\)";/\1/p' "$BINARY_DIR/generated/build_config.hpp")
[ -n "$url" ] || fail "no web emulator address in the build settings"

install_recording_programs
install=$INSTALL
records=$RECORDS
mkdir -p "$E2E_TMP/elsewhere"

# near FILE "R,G,B" GEOMETRY TOLERANCE%: the crop as a mask, white where every
# channel is within the tolerance of the colour.
near_mask() {
    "$CONVERT" "$1" -crop "$3" +repage \( +clone -fill "rgb($2)" -colorize 100 \) \
        -compose difference -composite -separate -evaluate-sequence max \
        -threshold "$4%" -negate "$5"
}
count_near() {
    near_mask "$1" "$2" "$3" "$4" png:- | "$CONVERT" png:- -format '%[fx:int(mean*w*h+0.5)]' info:
}
# bbox_near ...: "W H X Y" of the pixels near the colour, in window coordinates.
bbox_near() {
    local offset_x offset_y
    IFS='+' read -r _ offset_x offset_y <<<"$3"
    near_mask "$1" "$2" "$3" "$4" png:- |
        "$CONVERT" png:- -trim -format "%w %h %[fx:page.x+$offset_x] %[fx:page.y+$offset_y]" info:
}
# Adjacent columns (or rows, with "rows") of a crop that are exactly alike: a
# nearest-neighbour enlargement from 32 to 40 pixels repeats 8 of each. With
# "half", a line counts when at least half its pixels repeat: where a texel's
# edge falls exactly on a pixel's centre, the two triangles of the picture may
# round it to different sides, so one part of a line repeats with the line
# above and the rest with the line below.
repeated_lines() {
    local rotate=0 share=1
    [ "${3:-}" = rows ] && rotate=90
    [ "${4:-}" = half ] && share=0.5
    "$CONVERT" "$1" -crop "$2" +repage -rotate "$rotate" -depth 8 txt:- | awk -F'[,: ]+' -v share="$share" '
        NR > 1 { colour[$1, $2] = $0 ~ /#/ ? substr($0, index($0, "#"), 7) : ""; if ($1 > w) w = $1; if ($2 > h) h = $2 }
        END { n = 0; for (x = 0; x < w; x++) { same = 0; for (y = 0; y <= h; y++) same += colour[x, y] == colour[x + 1, y]; n += same >= share * (h + 1) } print n }'
}
start_xvfb
cd "$E2E_TMP/elsewhere"  # not the program's folder
start_launcher PATH="$E2E_TMP/opener:$PATH"
kill -0 "$LAUNCHER_PID" 2>/dev/null || fail "the launcher ended: $(tail -n 3 "$E2E_TMP/launcher.err")"
# The first frame decodes all four pictures (slow in a sanitizer build): wait
# until the page is on screen.
for _ in $(seq 60); do
    shot=$(screenshot launcher_page)
    [ "$(count_near "$shot" "255,153,0" 325x240+0+180 3)" -gt 4000 ] && break
    sleep 0.5
done

# Each tile: name, its quarter of the page below the header, accent colour,
# a colour of its picture.
tiles=(
    "sync       325x240+0+180   255,153,0   255,210,60"
    "browser3d  325x240+325+180 56,162,234  40,130,220"
    "account    325x240+0+420   0,183,74    255,210,60"
    "emulator   325x240+325+420 120,86,255  120,86,255"
)
declare -A button_at picture_at
for row in "${tiles[@]}"; do
    read -r name quarter accent picture_colour <<<"$row"
    IFS='x+' read -r qw qh qx qy <<<"$quarter"

    # The button, in the lower part of the tile: filled with the accent
    # colour, 180 × 36 (less its outline), white text on it.
    lower="${qw}x$((qh - 110))+$qx+$((qy + 110))"
    read -r bw bh bx by <<<"$(bbox_near "$shot" "$accent" "$lower" 3)"
    [ "$bw" -ge 176 ] && [ "$bw" -le 182 ] && [ "$bh" -ge 32 ] && [ "$bh" -le 38 ] ||
        fail "$name: button fill spans ${bw}x$bh"
    fill=$(count_near "$shot" "$accent" "${bw}x$bh+$bx+$by" 3)
    [ "$fill" -gt $((bw * bh * 3 / 4)) ] || fail "$name: only $fill accent pixels in its button"
    text=$(count_near "$shot" "255,255,255" "${bw}x$bh+$bx+$by" 15)
    [ "$text" -gt 40 ] || fail "$name: no white text on the button ($text)"
    button_at[$name]="$((bx + bw / 2)) $((by + bh / 2))"

    # Above the button: the black title and the gray subtitle.
    above="${qw}x$((by - qy))+$qx+$qy"
    title=$(count_near "$shot" "0,0,0" "$above" 25)
    [ "$title" -gt 120 ] || fail "$name: title missing ($title dark pixels)"
    subtitle=$(count_near "$shot" "110,110,110" "$above" 8)
    [ "$subtitle" -gt 30 ] || fail "$name: subtitle missing ($subtitle gray pixels)"

    # The picture: about 40 × 40, centred over the button, in its own colours
    # (not a black or empty square).
    read -r pw ph px py <<<"$("$CONVERT" "$shot" -crop "${bw}x50+$bx+$((qy + 15))" +repage \
        -fuzz 3% -trim -format "%w %h %[fx:page.x+$bx] %[fx:page.y+$((qy + 15))]" info:)"
    [ "$pw" -ge 34 ] && [ "$pw" -le 41 ] && [ "$ph" -ge 34 ] && [ "$ph" -le 41 ] ||
        fail "$name: picture spans ${pw}x$ph"
    [ $((px + pw / 2 - bx - bw / 2)) -ge -2 ] && [ $((px + pw / 2 - bx - bw / 2)) -le 2 ] ||
        fail "$name: picture not centred over the button"
    own=$(count_near "$shot" "$picture_colour" "${pw}x$ph+$px+$py" 22)
    [ "$own" -gt 250 ] || fail "$name: the picture lacks its colour ($own pixels)"
    black=$(count_near "$shot" "0,0,0" "${pw}x$ph+$px+$py" 10)
    [ "$black" -lt 40 ] || fail "$name: the picture is dark ($black black pixels)"
    picture_at[$name]="$px $py $pw $ph"
done

# The 32 × 32 logo keeps hard pixel edges; the same logo drawn from the
# 210 × 210 drawing is smoothed.
read -r px py _ _ <<<"${picture_at[sync]}"
logo_columns=$(repeated_lines "$shot" "40x40+$px+$py")
logo_rows=$(repeated_lines "$shot" "40x40+$px+$py" rows half)
read -r ex ey _ _ <<<"${picture_at[account]}"
emblem_columns=$(repeated_lines "$shot" "40x40+$ex+$ey")
[ "$logo_columns" -ge 7 ] && [ "$logo_rows" -ge 7 ] ||
    fail "the 32-pixel logo is not enlarged pixel by pixel ($logo_columns columns, $logo_rows rows repeat)"
[ "$emblem_columns" -le 3 ] || fail "the logo drawing is not smoothed ($emblem_columns columns repeat)"

# The actions. Each activation starts one program, from the launcher's own
# folder, in "aworld", with no arguments.
click ${button_at[browser3d]}
click ${button_at[sync]}
click ${button_at[sync]}
wait_for_lines "$records/aworld.exe.log" 1 || fail "ActiveWorlds was not started"
wait_for_lines "$records/zelquin_sync_doreva.exe.log" 2 || fail "the sync tool was not started twice"
for log in aworld.exe zelquin_sync_doreva.exe; do
    bad=$(grep -cvx "$install/aworld|0" "$records/$log.log" || true)
    [ "$bad" -eq 0 ] || fail "$log started wrongly: $(cat "$records/$log.log")"
done
[ "$(wc -l <"$records/aworld.exe.log")" -eq 1 ] || fail "ActiveWorlds started more than once"

click ${button_at[emulator]}
wait_for_lines "$records/opened.log" 1 || fail "the opener was not run"
[ "$(cat "$records/opened.log")" = "$url" ] || fail "the opener got: $(cat "$records/opened.log")"

# None of what the launcher started stays its zombie.
sleep 1
zombies=$(ps -o stat= --ppid "$LAUNCHER_PID" | grep -c '^Z' || true)
[ "$zombies" -eq 0 ] || fail "$zombies zombie child(ren) of the launcher"

# The page is unchanged by those three; "Manage Account" leads to the menu.
shot=$(screenshot launcher_page_after_actions)
[ "$(count_near "$shot" "255,153,0" 325x240+0+180 3)" -gt 4000 ] || fail "the launcher page changed"
click ${button_at[account]}
settle
shot=$(screenshot launcher_page_account_menu)
[ "$(count_near "$shot" "255,153,0" 650x500+0+180 3)" -lt 100 ] || fail "still on the launcher page"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "launcher page: all checks passed"
