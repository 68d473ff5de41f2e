#!/usr/bin/env bash
# Runs a cross-built test program (and its arguments) under Wine in a private
# Xvfb, for the tests that make real windows: Wine makes none without an X
# display. Wine's processes of the prefix end with the test, as they are tied
# to its display.
set -euo pipefail
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
LAUNCHER=$1 # tests/e2e/lib.sh asks for a program; this one is the test
source "$SOURCE_DIR/tests/e2e/lib.sh"
# A Wine server left from a test without a display would keep its desktop.
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
E2E_CLEANUP+=("wineserver -k 2>/dev/null")
start_xvfb
"$SOURCE_DIR/tests/windows/wine-run" "$@"
