#!/usr/bin/env bash
# The Windows launcher under Wine against the Linux reference account server
# on localhost:6678 (the development certificate): a player creates an
# account and changes its password in the real window.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"

start_account_server

start_xvfb
start_wine_launcher "$WINDOWS_LAUNCHER"
SHOT_PREFIX=wine_account create_then_change "Wine Player" "first secret" "second secret"
grep -q "created" "$E2E_TMP/server.log" || fail "the server logged no created account"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "Windows launcher account pages: all checks passed"
