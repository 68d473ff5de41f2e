#!/usr/bin/env bash
# Signed packages: scripts/package-windows --sign with a throwaway CA made
# here, for a PEM key (password from the environment) and for a PKCS#12
# bundle (password from a file). The launcher in the zip, the installer and
# the uninstaller that the installer writes verify against that CA and no
# other; the launcher with its signature removed is byte for byte the
# unsigned launcher of the packages under test, so a signed release compares
# with a rebuild. A wrong password makes no packages.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
: "${ZIP:?ZIP must name the unsigned zip made from the build under test}"
: "${WINDOWS_BUILD_DIR:?WINDOWS_BUILD_DIR must name the build under test}"
[ -f "$ZIP" ] || fail "no unsigned zip at $ZIP: run scripts/package-windows first"
keys="$E2E_TMP/keys"
mkdir -p "$keys" "$E2E_TMP/unsigned"
(cd "$E2E_TMP/unsigned" && cmake -E tar xf "$ZIP")
unsigned="$E2E_TMP/unsigned/zelquin-launcher.exe"

# The CA, a code-signing certificate it issues, and an unrelated CA.
make_ca() { # name
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        -keyout "$keys/$1.key" -out "$keys/$1.pem" 2>/dev/null
}
make_ca "Zelquin Test CA"
make_ca "Unrelated CA"
password="throwaway password $RANDOM"
printf '%s' "$password" >"$keys/password"
openssl req -newkey rsa:2048 -subj "/CN=Zelquin Ruzevu community test" -passout file:"$keys/password" \
    -keyout "$keys/signer.key" -out "$keys/signer.csr" 2>/dev/null
openssl x509 -req -in "$keys/signer.csr" -CA "$keys/Zelquin Test CA.pem" -CAkey "$keys/Zelquin Test CA.key" \
    -CAcreateserial -days 2 -out "$keys/signer.pem" \
    -extfile <(printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n') 2>/dev/null
TEST_PASSWORD=$password openssl pkcs12 -export -in "$keys/signer.pem" -inkey "$keys/signer.key" \
    -passin env:TEST_PASSWORD -passout env:TEST_PASSWORD -out "$keys/signer.p12"
grep -q ENCRYPTED "$keys/signer.key" || fail "the test key is not encrypted"

package() { # dist-dir package-windows-arguments...
    local dist=$1
    shift
    ZELQUIN_WINDOWS_BUILD_DIR=$WINDOWS_BUILD_DIR ZELQUIN_WINDOWS_DIST_DIR=$dist \
        bash "$SOURCE_DIR/scripts/package-windows" "$@" >"$dist.log" 2>&1
}
verifies() { # file CA-name
    osslsigncode verify -CAfile "$keys/$2.pem" -in "$1" >"$E2E_TMP/verify.log" 2>&1
}
check_signed() { # file what
    verifies "$1" "Zelquin Test CA" || fail "$2 does not verify: $(tail -n 5 "$E2E_TMP/verify.log")"
    ! verifies "$1" "Unrelated CA" || fail "$2 verifies against an unrelated CA"
}

start_xvfb
community="$(wine_user_folder)/Zelquin signing test"
E2E_CLEANUP+=("rm -rf '$community'")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelquinLauncher'
E2E_CLEANUP+=("wine reg delete '$uninstall_key' /f >/dev/null 2>&1")
E2E_CLEANUP+=("wine reg delete 'HKCU\Software\Zelquin Ruzevu' /f >/dev/null 2>&1")

# case | package-windows arguments | password in the environment
cases=(
    "PEM key|--sign $keys/signer.pem $keys/signer.key|$password"
    "PKCS#12 bundle|--sign $keys/signer.p12 $keys/signer.p12 --key-password-file $keys/password|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name args env_password <<<"$entry"
    dist="$E2E_TMP/dist-${name//[^a-zA-Z0-9]/}"
    # shellcheck disable=SC2086 # the arguments have no spaces
    ZELQUIN_SIGN_KEY_PASSWORD=$env_password package "$dist" $args ||
        fail "$name: signed packaging failed: $(tail -n 20 "$dist.log")"
    ! grep -qF "$password" "$dist.log" || fail "$name: the password appears in the output"
    setup="$dist/zelquin-launcher-setup.exe"
    mkdir -p "$dist/zip"
    (cd "$dist/zip" && cmake -E tar xf "$dist/zelquin-launcher-windows-x64.zip")
    check_signed "$dist/zip/zelquin-launcher.exe" "$name: the launcher in the zip"
    check_signed "$setup" "$name: the installer"
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "$name: SHA256SUMS does not match the files"

    rm -rf "$community"
    mkdir -p "$community/aworld"
    cp "$setup" "$E2E_TMP/setup.exe"
    wine cmd /c "$(windows_path "$E2E_TMP/setup.exe") /S /D=$(windows_path "$community")" \
        >"$E2E_TMP/setup.log" 2>&1 || fail "$name: the installer failed: $(cat "$E2E_TMP/setup.log")"
    check_signed "$community/zelquin-launcher-uninstall.exe" "$name: the uninstaller"
    cmp -s "$community/zelquin-launcher.exe" "$dist/zip/zelquin-launcher.exe" ||
        fail "$name: the installed launcher differs from the signed one in the zip"

    osslsigncode remove-signature -in "$dist/zip/zelquin-launcher.exe" -out "$dist/removed.exe" >/dev/null
    cmp "$dist/removed.exe" "$unsigned" ||
        fail "$name: the signed launcher without its signature differs from the unsigned one"
    echo "$name: signed, verified, signature removed gives the unsigned launcher"
done

# The wrong password: no packages, and the reason.
dist="$E2E_TMP/dist-wrong"
ZELQUIN_SIGN_KEY_PASSWORD="not the password" package "$dist" --sign "$keys/signer.pem" "$keys/signer.key" &&
    fail "signing with a wrong password succeeded"
[ ! -e "$dist/zelquin-launcher-setup.exe" ] && [ ! -e "$dist/zelquin-launcher-windows-x64.zip" ] ||
    fail "packages were left after signing failed"
grep -q "signing .* failed" "$dist.log" || fail "no reason given: $(tail -n 5 "$dist.log")"
echo "signing: all checks passed"
