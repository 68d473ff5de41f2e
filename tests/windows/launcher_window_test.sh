#!/usr/bin/env bash
# The Windows launcher in a real window under Wine: titled "Zelquin
# Launcher" with a 650 × 680 client area; its launcher page looks like the
# Linux build's (screenshots compared with ImageMagick); and clicking the sync
# tile starts aworld\zelquin_sync_doreva.exe in the aworld folder with no
# arguments, with the launcher started from another working directory and
# installed in a folder whose name has spaces and non-ASCII letters; and the
# renderer stores its shader program under %LOCALAPPDATA%.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"

# The installation: the launcher, and beside it "aworld" with a stand-in for
# the sync tool that records how it was started; in the user's folder, under
# a name with spaces and letters outside every ANSI code page
# (C:\users\<user>\Zelquin Ruzevu ÄÖ ß 日本).
install="$(wine_user_folder)/Zelquin Ruzevu ÄÖ ß 日本"
rm -rf "$install"
E2E_CLEANUP+=("rm -rf '$install'")
mkdir -p "$install/aworld" "$E2E_TMP/elsewhere"
cp "$WINDOWS_LAUNCHER" "$install/zelquin-launcher.exe"
cp "$START_RECORDER" "$install/aworld/zelquin_sync_doreva.exe"
record="$install/aworld/zelquin_sync_doreva.exe.log"

start_xvfb

# The Linux build's launcher page, for comparison.
LAUNCHER="$LINUX_BUILD_DIR/src/zelquin-launcher"
start_launcher
sleep 2 # the first frame decodes the pictures
linux_shot=$(screenshot wine_reference_linux)
close_launcher || fail "the Linux launcher did not close cleanly"

# The renderer stores its shader program in the user's local application
# data (%LOCALAPPDATA%) for later starts; this start finds none.
program_cache="$(wine_user_folder)/AppData/Local/Zelquin Launcher/cache/gl-program.bin"
rm -f "$program_cache"

cd "$E2E_TMP/elsewhere" # not the program's folder
start_wine_launcher "$install/zelquin-launcher.exe"
kill -0 "$LAUNCHER_PID" 2>/dev/null || fail "the launcher ended: $(tail -n 3 "$E2E_TMP/launcher.err")"

read -r client_w client_h dpi <<<"$(wine "$WINDOW_PROBE" 2>/dev/null)" || fail "the window probe failed"
[ "$client_w $client_h" = "650 680" ] || fail "client area ${client_w}x$client_h at $dpi dpi, not 650x680"

# The page once its pictures are drawn, against the Linux build's.
for _ in $(seq 30); do
    shot=$(screenshot wine_launcher_page)
    [ "$(identify -format '%wx%h' "$shot")" = 650x680 ] || fail "the window is $(identify -format '%wx%h' "$shot")"
    differing=$(compare -metric AE -fuzz 8% "$shot" "$linux_shot" null: 2>&1 || true)
    [ "${differing%%.*}" -le 650 ] 2>/dev/null && break
    sleep 0.5
done
compare -fuzz 8% "$shot" "$linux_shot" "$SCREENSHOT_DIR/wine_launcher_page_difference.png" 2>/dev/null || true
# At most 650 pixels (0.15 % of the page) differ by more than 8 %.
[ "${differing%%.*}" -le 650 ] 2>/dev/null ||
    fail "$differing pixels differ from the Linux build's page (see $SCREENSHOT_DIR/wine_launcher_page_difference.png)"

[ -s "$program_cache" ] || fail "no stored shader program at $program_cache"

# The sync tile's button: the orange fill in the top-left tile's lower part.
read -r bw bh bx by <<<"$(/usr/bin/convert "$shot" -crop 325x130+0+290 +repage \
    \( +clone -fill 'rgb(255,153,0)' -colorize 100 \) -compose difference -composite \
    -separate -evaluate-sequence max -threshold 3% -negate -trim \
    -format '%w %h %[fx:page.x] %[fx:page.y+290]' info:)"
[ "$bw" -ge 170 ] || fail "no sync button on the page (${bw}x$bh)"
click $((bx + bw / 2)) $((by + bh / 2))
for _ in $(seq 100); do
    [ -s "$record" ] && break
    sleep 0.2
done
[ -s "$record" ] || fail "the sync tool was not started"
expected="$(windows_path "$install/aworld")|0"
[[ "$expected" == 'C:\users\'*'\Zelquin Ruzevu ÄÖ ß 日本\aworld|0' ]] ||
    fail "the community folder is not where the test meant it: $expected"
# The working directory and the argument count (then what the stand-in adds).
[ "$(tr -d '\r' <"$record" | cut -d'|' -f1-2)" = "$expected" ] ||
    fail "the sync tool started as \"$(cat "$record")\", not \"$expected\""

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "Windows launcher window: all checks passed"
