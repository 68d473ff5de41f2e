#!/usr/bin/env bash
# The real program in a real window: title, fixed size, icon, look, idle
# behaviour and exit statuses.
source "$E2E_LIB"

start_xvfb
start_launcher

# Title and fixed size: min = max = 650 × 680.
[ "$(xdotool getwindowname "$WINDOW_ID")" = "Zelquin Launcher" ] || fail "window title"
geometry=$(xwininfo -id "$WINDOW_ID")
grep -q "Width: 650" <<<"$geometry" || fail "inner width: $geometry"
grep -q "Height: 680" <<<"$geometry" || fail "inner height: $geometry"
hints=$(xprop -id "$WINDOW_ID" WM_NORMAL_HINTS)
grep -q "minimum size: 650 by 680" <<<"$hints" || fail "minimum size hint: $hints"
grep -q "maximum size: 650 by 680" <<<"$hints" || fail "maximum size hint: $hints"

# The icon is the 210 × 210 logo.
xprop -id "$WINDOW_ID" -notype 32c _NET_WM_ICON >"$E2E_TMP/icon.txt"
icon=$(cut -c 1-120 "$E2E_TMP/icon.txt" | head -n 1)
grep -Eq "_NET_WM_ICON *= *210, 210," <<<"$icon" || fail "window icon: $icon"

# The look: white at alpha 235 over RGB(245, 247, 255) in the card, and the
# community's name in its blue (once the first frame is drawn: slow on a
# driver whose shader cache is cold).
wait_for_launcher_page window_shell_launcher
page=$(pixel "$shot" 20 660)
[ "$page" = "254,254,255" ] || fail "page colour is $page, expected 254,254,255"
blue=$(count_colour "$shot" "56,162,234" 650x110+0+90)
[ "$blue" -gt 1500 ] || fail "only $blue pixels of the name's blue in the header"
title_black=$(count_colour "$shot" "0,0,0" 650x70+0+20)
[ "$title_black" -gt 200 ] || fail "only $title_black black pixels in \"Welcome to\""

# Idle: no frames are drawn, so (almost) no CPU is used.
settle 1
before=$(cpu_ticks "$LAUNCHER_PID")
sleep 3
after=$(cpu_ticks "$LAUNCHER_PID")
[ $((after - before)) -le 3 ] || fail "idle window used $((after - before)) CPU ticks in 3 s"

# Closing the window ends the program with status 0.
status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"

# SIGTERM is a quit as well.
start_launcher
kill -TERM "$LAUNCHER_PID"
status=0
wait "$LAUNCHER_PID" || status=$?
LAUNCHER_PID=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

# Without a display: a last line beginning "Error: " and status 1 (libraries
# tried on the way, such as Wayland's, may print before it).
status=0
env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 "$LAUNCHER" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without a display"
tail -n 1 "$E2E_TMP/err" | grep -q '^Error: ' || fail "stderr without a display: $(cat "$E2E_TMP/err")"

echo "window shell: all checks passed"
