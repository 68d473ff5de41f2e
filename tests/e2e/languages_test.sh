#!/usr/bin/env bash
# The launcher in the player's language, in the real window, as a screen
# reader meets it: languages_test.py on a private session and accessibility
# bus (dbus-run-session), the launcher started inside it once per case.
source "$E2E_LIB"

start_xvfb
xprop -root -remove AT_SPI_BUS 2>/dev/null || true
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$SCREENSHOT_DIR"
LAUNCHER="$LAUNCHER" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    dbus-run-session -- /usr/bin/python3 "$(dirname "$E2E_LIB")/languages_test.py" 2>"$E2E_TMP/reader.err" ||
    fail "$(grep -v '^dbus-daemon' "$E2E_TMP/reader.err")"
