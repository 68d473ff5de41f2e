#!/usr/bin/env bash
# The Windows launcher under Wine against the Linux reference account server
# on localhost:6678 (the development certificate): a player creates an
# account and changes its password in the real window.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"

SERVER="$LINUX_BUILD_DIR/server/zelquin-account-server"
[ -x "$SERVER" ] || fail "the account server is not built: $SERVER"
if ss -Hltn 'sport = :6678' | grep -q .; then
    fail "port 6678 is in use, and the program can reach no other: $(ss -Hltnp 'sport = :6678')"
fi
"$SERVER" --listen 127.0.0.1:6678 --db "$E2E_TMP/accounts.db" \
    --cert "$SOURCE_DIR/assets/account_server_cert.der" \
    --key "$SOURCE_DIR/assets/dev_server_key.pem" --hash-cost min 2>"$E2E_TMP/server.log" &
SERVER_PID=$!
E2E_CLEANUP+=("kill $SERVER_PID 2>/dev/null")
for _ in $(seq 100); do
    grep -q "listening on" "$E2E_TMP/server.log" && break
    kill -0 "$SERVER_PID" 2>/dev/null || fail "the account server ended: $(cat "$E2E_TMP/server.log")"
    sleep 0.1
done
grep -q "listening on" "$E2E_TMP/server.log" || fail "the account server does not listen"

start_xvfb
start_wine_launcher "$WINDOWS_LAUNCHER"
SHOT_PREFIX=wine_account create_then_change "Wine Player" "first secret" "second secret"
grep -q "created" "$E2E_TMP/server.log" || fail "the server logged no created account"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "Windows launcher account pages: all checks passed"
