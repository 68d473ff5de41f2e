#!/usr/bin/env bash
# The readers' stack (ATK, atk-bridge, AT-SPI, GObject, GLib and the launcher's
# adapter module) is mapped only while an assistive tool runs, as
# AT-SPI's status on the session bus tells: looked at in /proc/PID/maps of the
# real program on a private session bus, for a tool that starts after the
# launcher, a screen reader that ran before it, NO_AT_BRIDGE=1 and a missing
# module. Once loaded, a reader finds the window on the accessibility bus.
source "$E2E_LIB"

start_xvfb
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# AT-SPI keeps the status in GSettings: in memory, never the user's settings.
export GSETTINGS_BACKEND=memory
# A private session bus; the accessibility bus launcher it starts on demand
# ends with it.
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 \
    --print-pid=1 | paste -s -d ' ')
export DBUS_SESSION_BUS_ADDRESS
E2E_CLEANUP+=("kill $bus_pid")

# GLib too: the text shaper, which also brings it, is opened only for text
# that needs shaping, and these pages have none.
STACK="libatk-1.0.so libatk-bridge-2.0.so libatspi.so libgobject-2.0.so libglib-2.0.so zelquin-access-atk.so"

# What of the stack the launcher has mapped, one name a line.
mapped_stack() {
    local lib
    for lib in $STACK; do
        grep -q -F "/$lib" "/proc/$LAUNCHER_PID/maps" && echo "$lib"
    done
    return 0
}

# set_status PROPERTY true|false: what an assistive tool tells AT-SPI.
set_status() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$1" \
        "variant:boolean:$2" >/dev/null || fail "AT-SPI's status could not be set"
}

# The applications a reader finds on the accessibility bus.
reader_sees() {
    /usr/bin/python3 -c 'import pyatspi
print("\n".join(a.name for a in pyatspi.Registry.getDesktop(0) if a is not None))' 2>/dev/null
}

expect_none_mapped() {
    local got
    got=$(mapped_stack)
    [ -z "$got" ] || fail "$1: mapped without a reader: $(echo $got)"
}

expect_all_mapped() {
    local deadline=$((SECONDS + 30)) got
    while [ $SECONDS -lt $deadline ]; do
        got=$(mapped_stack | wc -l)
        [ "$got" -eq "$(echo $STACK | wc -w)" ] && break
        sleep 0.3
    done
    [ "$(mapped_stack | wc -l)" -eq "$(echo $STACK | wc -w)" ] ||
        fail "$1: only [$(echo $(mapped_stack))] of the readers' stack mapped; stderr: $(cat "$E2E_TMP/launcher.err")"
    deadline=$((SECONDS + 30))
    until reader_sees | grep -qx "Zelquin Launcher"; do
        [ $SECONDS -lt $deadline ] || fail "$1: loaded, but no reader finds the window"
        sleep 0.5
    done
}

# The accessibility bus launcher answers, nobody reads.
set_status IsEnabled false
set_status ScreenReaderEnabled false

# A tool that starts after the launcher.
start_launcher
wait_for_launcher_page reader_loading_before
settle 2
expect_none_mapped "nobody reading"
reader_sees | grep -qx "Zelquin Launcher" && fail "nobody reading: the window is on the accessibility bus"
set_status IsEnabled true
expect_all_mapped "a tool started after the launcher"
# The tool leaves: the window goes on, and closes cleanly.
set_status IsEnabled false
xdotool key --window "$WINDOW_ID" Tab Tab
settle
close_launcher || fail "after a tool left, the launcher did not close cleanly"

# A screen reader that ran before the launcher.
set_status ScreenReaderEnabled true
start_launcher
wait_for_launcher_page reader_loading_reader_first
expect_all_mapped "a screen reader started first"
close_launcher || fail "with a screen reader, the launcher did not close cleanly"

# NO_AT_BRIDGE=1 keeps everything off, reader or not.
start_launcher NO_AT_BRIDGE=1
wait_for_launcher_page reader_loading_no_at_bridge
settle 2
expect_none_mapped "NO_AT_BRIDGE=1"
close_launcher || fail "with NO_AT_BRIDGE=1, the launcher did not close cleanly"

# The module missing beside the program: a clear line, and the launcher works.
mkdir "$E2E_TMP/bare"
cp "$LAUNCHER" "$E2E_TMP/bare/zelquin-launcher"
LAUNCHER="$E2E_TMP/bare/zelquin-launcher" start_launcher
wait_for_launcher_page reader_loading_no_module
settle 2
grep -q "adapter module could not be loaded" "$E2E_TMP/launcher.err" ||
    fail "a missing module was not said: $(cat "$E2E_TMP/launcher.err")"
expect_none_mapped "the module missing"
close_launcher || fail "without its module, the launcher did not close cleanly"
set_status ScreenReaderEnabled false
