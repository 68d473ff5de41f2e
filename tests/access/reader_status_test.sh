#!/usr/bin/env bash
# Runs the reader status watch's tests inside dbus-run-session (a private
# session bus; AT-SPI's bus launcher starts on it when asked), AT-SPI's
# settings in memory.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory
dbus-run-session -- "$STATUS_TESTS" 2> >(grep -v '^dbus-daemon' >&2)
