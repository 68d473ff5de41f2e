#!/usr/bin/env bash
# The server's Debian package as scripts/package-server writes it: lintian
# finds no error (its warnings are printed), the files are the expected ones
# with their modes, the same input gives the same bytes, the maintainer
# scripts enable the unit without starting it, the sysusers and tmpfiles
# entries make the user and the folder in a scratch root, and the packaged
# binary, unpacked, prints its version and creates an account.
#
# usage: package_test.sh SOURCE_DIR SERVER_BINARY
set -euo pipefail
source_dir=$1
binary=$2
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

version=$("$binary" --version | awk '{print $2}')
export SOURCE_DATE_EPOCH=1700000000
ZELQUIN_SERVER_BINARY=$binary ZELQUIN_DEB_OUT=$work/a bash "$source_dir/scripts/package-server" >/dev/null
ZELQUIN_SERVER_BINARY=$binary ZELQUIN_DEB_OUT=$work/b bash "$source_dir/scripts/package-server" >/dev/null
deb=$work/a/zelquin-account-server_${version}_amd64.deb
[ -f "$deb" ] || fail "no package at $deb: $(ls "$work/a")"
cmp "$deb" "$work/b/$(basename "$deb")" || fail "two builds of the package differ"

echo "== lintian"
lintian_out=$(lintian --fail-on error --display-level '>=info' "$deb" 2>&1) || {
    echo "$lintian_out"
    fail "lintian found errors"
}
echo "${lintian_out:-(nothing)}"

echo "== files"
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort)
expected=$(sort <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./lib/systemd/system/zelquin-account-server.service
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/zelquin-account-server
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/sysusers.d/
-rw-r--r-- root/root ./usr/lib/sysusers.d/zelquin-account-server.conf
drwxr-xr-x root/root ./usr/lib/tmpfiles.d/
-rw-r--r-- root/root ./usr/lib/tmpfiles.d/zelquin-account-server.conf
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/zelquin-account-server/
-rw-r--r-- root/root ./usr/share/doc/zelquin-account-server/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zelquin-account-server/copyright
drwxr-xr-x root/root ./usr/share/doc/zelquin-account-server/examples/
-rw-r--r-- root/root ./usr/share/doc/zelquin-account-server/examples/haproxy.cfg
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/zelquin-account-server.1.gz
LIST
)
[ "$listing" = "$expected" ] || fail "the file list differs:
$(diff <(echo "$expected") <(echo "$listing"))"

echo "== control"
dpkg-deb -f "$deb" Version | grep -qx "$version" || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libssl3 libsqlite3-0 libsodium23 libpq5; do
    [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -e "$deb" "$work/control"
(cd "$work/control" && grep -q 'deb-systemd-helper enable' postinst) || fail "postinst does not enable the unit"
if grep -Eq 'systemctl[^|]*(start|restart)|--now|deb-systemd-invoke +(start|restart)' "$work/control/postinst"; then
    fail "postinst starts the unit"
fi

echo "== unpacked"
dpkg-deb -x "$deb" "$work/x"
(cd "$work/x" && md5sum --quiet -c "$work/control/md5sums") || fail "md5sums do not match"
unit=$work/x/lib/systemd/system/zelquin-account-server.service
grep -q '^ExecStart=/usr/bin/zelquin-account-server ' "$unit" || fail "the unit does not start /usr/bin's binary"
grep -q '/usr/local' "$unit" && fail "the unit still names /usr/local"
zcat "$work/x/usr/share/man/man1/zelquin-account-server.1.gz" | man -l - 2>/dev/null |
    grep -q -- '--requests-per-address' || fail "the manual page does not list the options"

# The user and the folder, made in a scratch root as the postinst makes them.
mkdir -p "$work/sysroot/etc"
systemd-sysusers --root="$work/sysroot" "$work/x/usr/lib/sysusers.d/zelquin-account-server.conf"
grep -q '^zelquin:' "$work/sysroot/etc/passwd" || fail "sysusers made no user zelquin"
if systemd-tmpfiles --help 2>/dev/null | grep -q -- '--root'; then
    systemd-tmpfiles --root="$work/sysroot" --create "$work/x/usr/lib/tmpfiles.d/zelquin-account-server.conf"
    [ "$(stat -c %a "$work/sysroot/var/lib/zelquin")" = 700 ] || fail "/var/lib/zelquin is not 0700"
fi

packaged=$work/x/usr/bin/zelquin-account-server
"$packaged" --version | grep -q "^zelquin-account-server $version " || fail "the packaged --version"

# One account created through the packaged server, and shown by its own
# accounts command.
"$packaged" --listen 127.0.0.1:0 --db "$work/accounts.db" \
    --cert "$source_dir/assets/account_server_cert.der" --key "$source_dir/assets/dev_server_key.pem" \
    --hash-cost min 2>"$work/server.log" &
server_pid=$!
port=
for _ in $(seq 300); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the packaged server did not listen: $(cat "$work/server.log")"
python3 - "$port" "$source_dir/assets/account_server_cert.der" <<'PY' || fail "no account created"
import socket, ssl, struct, sys
port, cert = int(sys.argv[1]), open(sys.argv[2], "rb").read()
context = ssl.create_default_context(cadata=ssl.DER_cert_to_PEM_cert(cert))
def text(value): return struct.pack("<Q", len(value)) + value
record = text(b"Packaged Pat") + text(b"packaged pass")
with socket.create_connection(("127.0.0.1", port), timeout=20) as raw:
    with context.wrap_socket(raw, server_hostname="localhost") as tls:
        tls.sendall(struct.pack(">I", len(record)) + record)
        reply = b""
        while chunk := tls.recv(4096): reply += chunk
size, = struct.unpack(">I", reply[:4])
body = reply[4:4 + size]
length, = struct.unpack("<Q", body[1:9])
message = body[9:9 + length].decode()
print("reply:", body[0], message)
sys.exit(0 if body[0] == 1 and message == "Account created" else 1)
PY
"$packaged" accounts show "packaged PAT" --db "$work/accounts.db" | grep -qx 'name: Packaged Pat' ||
    fail "the packaged accounts command does not show the new account"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the packaged server did not stop cleanly"
server_pid=
echo "package test passed"
