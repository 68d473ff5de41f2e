# Shared helpers of the real-window tests: a private Xvfb, the launcher in
# it, screenshots and pixel checks. Source it; it cleans up on exit.
set -euo pipefail

: "${LAUNCHER:?LAUNCHER must name the built program}"
: "${SCREENSHOT_DIR:=${TMPDIR:-/tmp}/zelquin-screenshots}"
mkdir -p "$SCREENSHOT_DIR"
CONVERT=/usr/bin/convert  # ImageMagick's own, not a stand-in earlier on PATH

E2E_TMP=$(mktemp -d)
# The launcher's caches (its stored shader program) go to this test's own
# folder: a test starts from none and leaves nothing in the user's home. The
# OpenGL driver's shader cache stays where it was, warm, as on a player's
# machine after the first start.
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mesa_shader_cache}"
export XDG_CACHE_HOME="$E2E_TMP/cache"
XVFB_PID=""
LAUNCHER_PID=""
declare -a E2E_CLEANUP=()

e2e_cleanup() {
    local status=$?
    for cmd in "${E2E_CLEANUP[@]:-}"; do [ -n "$cmd" ] && eval "$cmd" || true; done
    [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
    exit $status
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_xvfb [WxHxDEPTH]: Xvfb with a 1024x768x24 screen unless told
# otherwise, on a display number of its own. Servers that other programs
# start and stop at the same time race for the low numbers that -displayfd
# searches first, and a -displayfd server takes no lock file, so one can take
# a number whose old server is still shutting down and then lose it. Here the
# number is drawn at random from a wide range, the server locks it, and it is
# used once its lock file names it and it answers.
start_xvfb() {
    local number attempt
    for attempt in 1 2 3 4 5 6 7 8; do
        number=$((200 + (RANDOM * 32768 + RANDOM) % 30000))
        Xvfb ":$number" -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset 2>"$E2E_TMP/xvfb.log" &
        XVFB_PID=$!
        local tries
        for tries in $(seq 200); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$number-lock")" = "$XVFB_PID" ] &&
                xdpyinfo -display ":$number" >/dev/null 2>&1; then
                export DISPLAY=":$number"
                unset WAYLAND_DISPLAY || true
                # No session bus here. Without an address libdbus (which SDL
                # asks at video start) forks to look for dbus-launch while the
                # launcher's picture threads allocate, and under ASan a child
                # forked amid an allocation can hang before its exec, and the
                # launcher with it. An address that refuses at once behaves as
                # a missing bus without the fork.
                export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus"
                return 0
            fi
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
}

# What the launcher was doing when its window did not appear: whether it still
# runs, where each of its threads stands, and the windows the X server has.
launcher_state() {
    echo
    if kill -0 "$LAUNCHER_PID" 2>/dev/null; then
        echo "the launcher still runs; its threads:"
        timeout 60 gdb -p "$LAUNCHER_PID" -batch -nx -ex "thread apply all bt 12" 2>&1 |
            grep -E '^(Thread|#)' || true
    else
        local status=0
        wait "$LAUNCHER_PID" || status=$?
        echo "the launcher ended with status $status"
    fi
    echo "X windows:"
    xwininfo -root -children 2>&1 | head -n 20 || true
}

# wait_for_launcher_window SECONDS WHAT: waits for the window of the launcher
# started as $LAUNCHER_PID (its stderr in $E2E_TMP/launcher.err) and sets
# WINDOW_ID. Fails as "no WHAT" once SECONDS have passed or as soon as the
# launcher has ended, with its stderr and launcher_state. A search may meet a
# window that is going away (a launcher closed just before) and fail: it is
# asked again.
wait_for_launcher_window() {
    WINDOW_ID=""
    local deadline=$((SECONDS + $1))
    while [ -z "$WINDOW_ID" ]; do
        kill -0 "$LAUNCHER_PID" 2>/dev/null && [ $SECONDS -lt $deadline ] ||
            fail "no $2: $(cat "$E2E_TMP/launcher.err")$(launcher_state)"
        WINDOW_ID=$(xdotool search --onlyvisible --name '^Zelquin Launcher$' 2>/dev/null | head -n 1) || true
        [ -n "$WINDOW_ID" ] || sleep 0.2
    done
}

# Starts the launcher (extra arguments: environment assignments) and waits up
# to E2E_WINDOW_WAIT seconds (60 unless set) for its window.
start_launcher() {
    env "$@" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$LAUNCHER" \
        >"$E2E_TMP/launcher.out" 2>"$E2E_TMP/launcher.err" &
    LAUNCHER_PID=$!
    wait_for_launcher_window "${E2E_WINDOW_WAIT:-60}" "launcher window"
    settle
}

# Gives the launcher time to draw what the last input asked for.
settle() { sleep "${1:-0.6}"; }

# Closes the window as a window manager would and returns the exit status.
close_launcher() {
    "$X_CLOSE_WINDOW" "$WINDOW_ID"
    local status=0
    wait "$LAUNCHER_PID" || status=$?
    LAUNCHER_PID=""
    # What the launcher said is lost with the test's folder: show it now.
    [ "$status" -eq 0 ] || echo "launcher's stderr: $(tail -n 20 "$E2E_TMP/launcher.err")" >&2
    return $status
}

# screenshot NAME: the launcher's window as $SCREENSHOT_DIR/NAME.png
screenshot() {
    local file="$SCREENSHOT_DIR/$1.png"
    import -window "$WINDOW_ID" "$file" 2>/dev/null || fail "screenshot failed"
    echo "$file"
}

# pixel FILE X Y -> "R,G,B"
pixel() {
    "$CONVERT" "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# count_colour FILE "R,G,B" [GEOMETRY]: pixels within 2% of that colour (in the crop).
count_colour() {
    local file=$1 colour=$2 crop=${3:-}
    local args=("$file")
    [ -n "$crop" ] && args+=(-crop "$crop" +repage)
    # Pixels of the colour become transparent; the alpha channel then counts them.
    "$CONVERT" "${args[@]}" -alpha set -fuzz 2% -transparent "rgb($colour)" -alpha extract \
        -format "%[fx:int((1-mean)*w*h+0.5)]" info:
}

# click X Y: a primary click at window coordinates.
click() {
    xdotool mousemove --window "$WINDOW_ID" "$1" "$2" sleep 0.15 click 1
    settle 0.4
}

# Cumulative CPU time of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The clipboard as other programs see it.
clipboard_set() { printf '%s' "$1" | xclip -selection clipboard -i; }
clipboard_get() { xclip -selection clipboard -o 2>/dev/null || true; }
# wait_for_clipboard TEXT: up to 10 s for the clipboard to hold exactly TEXT.
wait_for_clipboard() {
    for _ in $(seq 100); do
        [ "$(clipboard_get)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the clipboard holds \"$(clipboard_get)\", expected \"$1\""
}

# lines FILE: how many lines FILE has (0 when there is no such file).
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# wait_for_lines FILE COUNT: up to 20 s for FILE to have COUNT lines.
wait_for_lines() {
    for _ in $(seq 100); do
        [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    return 1
}

# install_recording_programs: a copy of the program in $INSTALL, and beside it
# "aworld" with both programs, which append "WORKING_DIRECTORY|ARGUMENT_COUNT"
# to $RECORDS/NAME.log; a stand-in browser opener in $E2E_TMP/opener (put it
# first on the launcher's PATH) appends its arguments to $RECORDS/opened.log.
# LAUNCHER then names the copy; $sync_log, $aworld_log and $opened_log the
# three records.
install_recording_programs() {
    INSTALL="$E2E_TMP/install"
    RECORDS="$E2E_TMP/records"
    mkdir -p "$INSTALL/aworld" "$RECORDS" "$E2E_TMP/opener"
    cp "$LAUNCHER" "$INSTALL/zelquin-launcher"
    # The screen readers' module, installed beside the program (Linux).
    local module
    module="$(dirname "$LAUNCHER")/zelquin-access-atk.so"
    [ ! -f "$module" ] || cp "$module" "$INSTALL/"
    local program
    for program in zelquin_sync_doreva.exe aworld.exe; do
        printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$(pwd -P)" "$#" >> "%s"\n' \
            "$RECORDS/$program.log" >"$INSTALL/aworld/$program"
        chmod +x "$INSTALL/aworld/$program"
    done
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$RECORDS/opened.log" >"$E2E_TMP/opener/xdg-open"
    chmod +x "$E2E_TMP/opener/xdg-open"
    LAUNCHER="$INSTALL/zelquin-launcher"
    sync_log="$RECORDS/zelquin_sync_doreva.exe.log"
    aworld_log="$RECORDS/aworld.exe.log"
    opened_log="$RECORDS/opened.log"
}

# wait_for_launcher_page NAME: screenshots until the launcher page is drawn
# (the first frame decodes the pictures, slow in a sanitizer build); the last
# one is $SCREENSHOT_DIR/NAME.png, its path in $shot.
wait_for_launcher_page() {
    for _ in $(seq 60); do
        shot=$(screenshot "$1")
        [ "$(count_colour "$shot" "255,153,0" 325x240+0+180)" -gt 3000 ] && return 0
        sleep 0.5
    done
    fail "the launcher page is not drawn ($shot)"
}
