#!/usr/bin/env bash
# Runs the AT-SPI adapter's tests on a private Xvfb (the accessibility
# registry needs a display) inside dbus-run-session (a private session and
# accessibility bus).
LAUNCHER="$ADAPTER_TESTS"  # lib.sh asks for a program; the tests start none
source "$E2E_LIB"
start_xvfb
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- "$ADAPTER_TESTS" 2> >(grep -v '^dbus-daemon' >&2)
