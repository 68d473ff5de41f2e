#!/usr/bin/env bash
# A blind player's way through the launcher, heard through the Orca screen
# reader (tests/e2e/orca_test.py): Orca headless on a private session and
# accessibility bus, the real window, the development account server behind
# the forms.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

[ -x /usr/bin/orca ] || fail "Orca is not installed (scripts/setup installs it)"
install_recording_programs
start_account_server
start_xvfb
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=memory HOME="$E2E_TMP/home"
mkdir -p "$HOME"
# The desktop's daemons that the buses start (the accessibility bus, its
# registry) are not this script's children: they are found by this test's
# own runtime folder in their environment and stopped by their ids.
stop_bus_daemons() {
    local pid
    for pid in $(grep -lsz "^XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\$" /proc/[0-9]*/environ | cut -d/ -f3); do
        [ "$pid" != "$$" ] && kill "$pid" 2>/dev/null || true
    done
}
E2E_CLEANUP+=("stop_bus_daemons")

ORCA_WORK="$E2E_TMP" LAUNCHER="$LAUNCHER" LAUNCHER_ERR="$E2E_TMP/launcher.err" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    TRANSCRIPT="${TRANSCRIPT:-}" dbus-run-session -- /usr/bin/python3 "$(dirname "$E2E_LIB")/orca_test.py" 2>"$E2E_TMP/orca_test.err" || {
    cp "$E2E_TMP/orca-debug.out" "${ORCA_DEBUG_COPY:-/dev/null}" 2>/dev/null || true
    fail "$(grep -v '^dbus-daemon' "$E2E_TMP/orca_test.err")
launcher's stderr: $(tail -n 20 "$E2E_TMP/launcher.err")"
}
cat "$E2E_TMP/orca_test.err" >&2
