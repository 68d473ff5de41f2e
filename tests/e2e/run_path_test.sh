#!/usr/bin/env bash
# The README's run command out of the box: it starts the local account
# server and the launcher; a player creates an account and changes its
# password in the real window; closing the launcher stops the server.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"

if ss -Hltn 'sport = :6678' | grep -q .; then
    fail "port 6678 is in use, so the run command would not start its own server"
fi

start_xvfb
data_home="$E2E_TMP/data"
ZELQUIN_BUILD_DIR="$BINARY_DIR" XDG_DATA_HOME="$data_home" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    bash "$SOURCE_DIR/scripts/run" >"$E2E_TMP/run.out" 2>"$E2E_TMP/run.err" &
LAUNCHER_PID=$!  # the run script: it ends when the launcher does
WINDOW_ID=$(timeout 120 xdotool search --sync --onlyvisible --name '^Zelquin Launcher$' | head -n 1) ||
    fail "no launcher window: $(cat "$E2E_TMP/run.err")"
settle 1
ss -Hltn 'sport = :6678' | grep -q . || fail "the run command started no account server"

SHOT_PREFIX=run_path create_then_change "Run Path" "first secret" "second secret"

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "run command ended with $status: $(cat "$E2E_TMP/run.err")"
for _ in $(seq 50); do
    ss -Hltn 'sport = :6678' | grep -q . || break
    sleep 0.1
done
! ss -Hltn 'sport = :6678' | grep -q . || fail "the account server still runs after the launcher closed"

db="$data_home/zelquin-launcher/accounts.sqlite3"
[ -f "$db" ] || fail "no account database at $db"
[ "$(sqlite3 "$db" "SELECT count(*) FROM accounts WHERE username = 'Run Path'")" = 1 ] ||
    fail "the account is not in $db"
echo "run path: all checks passed"
