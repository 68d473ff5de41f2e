#!/usr/bin/env bash
# Checks the shipped systemd unit: `systemd-analyze verify` finds nothing to
# complain about (with ExecStart pointed at the built server, since the
# installed path does not exist here), the hardening the server relies on is
# there, and `systemd-analyze security` rates its exposure low.
# Usage: systemd_unit_test.sh UNIT_FILE SERVER_BINARY
set -euo pipefail
unit=$1
binary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

name=$(basename "$unit")
sed "s#/usr/local/bin/zelquin-account-server#$binary#" "$unit" >"$work/$name"
grep -q "^ExecStart=$binary " "$work/$name" || fail "ExecStart does not start the server"

output=$(cd "$work" && systemd-analyze verify "./$name" 2>&1) || fail "verify failed: $output"
[ -z "$output" ] || fail "verify complains: $output"

for directive in '^(DynamicUser=yes|User=)' '^StateDirectory=zelquin$' '^ProtectSystem=strict$' \
    '^NoNewPrivileges=yes$' '^PrivateTmp=yes$' '^CapabilityBoundingSet=$' '^ProtectHome=yes$'; do
    grep -Eq "$directive" "$unit" || fail "missing: $directive"
done
grep -q -- '--db ${STATE_DIRECTORY}/' "$unit" || fail "the database is not in the state directory"

security=$(cd "$work" && systemd-analyze security --offline=true "./$name" 2>&1) ||
    fail "security failed: $security"
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$security")
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "exposure $exposure is above 2.0"
echo "systemd unit verified; exposure $exposure"
