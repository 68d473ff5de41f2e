#!/usr/bin/env bash
# The real window read and driven as a screen reader does: pyatspi on a
# private session and accessibility bus (dbus-run-session), the launcher
# started inside it, the development account server behind the forms. Then,
# with no bus at all, the launcher still opens, works and closes cleanly.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

install_recording_programs
start_account_server
start_xvfb
# The accessibility bus is found through the session bus (a property left on
# the root window by an earlier, killed bus would point at a dead one).
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The test client sets AT-SPI's status, which AT-SPI keeps in GSettings: in
# memory, never the user's settings.
export GSETTINGS_BACKEND=memory

PATH="$E2E_TMP/opener:$PATH" LAUNCHER="$LAUNCHER" SYNC_LOG="$sync_log" \
    LAUNCHER_ERR="$E2E_TMP/launcher.err" TREE_TRANSCRIPT="${TREE_TRANSCRIPT:-}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    dbus-run-session -- /usr/bin/python3 "$(dirname "$E2E_LIB")/screen_reader_test.py" 2>"$E2E_TMP/reader.err" ||
    fail "$(grep -v '^dbus-daemon' "$E2E_TMP/reader.err")
launcher's stderr: $(tail -n 20 "$E2E_TMP/launcher.err")"

# No session bus (lib.sh points at a socket that does not exist): the
# launcher opens, a click works, and it closes with status 0.
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
start_launcher PATH="$E2E_TMP/opener:$PATH"
wait_for_launcher_page no_bus_launcher
press launcher button "Launch ActiveWorlds"
wait_for_lines "$aworld_log" 1 || fail "without a bus, a click started nothing"
close_launcher || fail "without a bus, the launcher did not close cleanly"
