#!/usr/bin/env bash
# The installer under Wine, silently (/S /D=…) into a community folder whose
# name has spaces and non-ASCII letters (C:\users\<user>\Zelquin Ruzevu ÄÖ ß 日本):
# the launcher, its licences, the Start-menu shortcut and the uninstaller's
# entry in the user's list of apps; then its uninstaller removes them and the
# launcher's cache, and leaves the community's files alone.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
: "${SETUP:?SETUP must name zelquin-launcher-setup.exe}"
: "${ZIP:?ZIP must name zelquin-launcher-windows-x64.zip}"
[ -f "$SETUP" ] || fail "no installer at $SETUP"

community="$(wine_user_folder)/Zelquin Ruzevu ÄÖ ß 日本"
rm -rf "$community"
E2E_CLEANUP+=("rm -rf '$community'")
mkdir -p "$community/aworld"
printf 'not a real program\n' >"$community/aworld/aworld.exe"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelquinLauncher'
start_xvfb

# NSIS takes /D= only unquoted and last, spaces and all, as a Windows shell
# passes what the player typed. Wine quotes an argument with spaces when it
# makes the command line from its own arguments, so the command goes through
# Wine's cmd, which passes it on as typed. (Letters outside ASCII reach the
# installer intact because the tests run Wine in a UTF-8 locale.)
cp "$SETUP" "$E2E_TMP/setup.exe" # a path without spaces, for cmd
wine cmd /c "$(windows_path "$E2E_TMP/setup.exe") /S /D=$(windows_path "$community")" \
    >"$E2E_TMP/setup.log" 2>&1 || fail "the installer failed: $(cat "$E2E_TMP/setup.log")"

# The files, the same launcher as the zip's.
[ -f "$community/zelquin-launcher.exe" ] || fail "no zelquin-launcher.exe in the community folder"
mkdir -p "$E2E_TMP/zip"
(cd "$E2E_TMP/zip" && cmake -E tar xf "$ZIP")
cmp -s "$community/zelquin-launcher.exe" "$E2E_TMP/zip/zelquin-launcher.exe" ||
    fail "the installed launcher differs from the zip's"
[ -f "$community/zelquin-launcher-licenses/openssl/LICENSE.txt" ] || fail "no licence texts installed"
[ -f "$community/zelquin-launcher-uninstall.exe" ] || fail "no uninstaller"
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Zelquin Launcher.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
grep -qa "zelquin-launcher.exe" "$shortcut" || fail "the shortcut does not point at the launcher"

# The entry in the user's list of apps.
entry=$(registry_values "$uninstall_key") || fail "no uninstall entry"
install_location=$(windows_path "$community")
grep -qxF '"DisplayName"="Zelquin Launcher"' <<<"$entry" || fail "no display name: $entry"
grep '^"UninstallString"=' <<<"$entry" | grep -qF "$install_location\\zelquin-launcher-uninstall.exe" ||
    fail "no uninstall command: $entry"
grep -qxF "\"InstallLocation\"=\"$install_location\"" <<<"$entry" || fail "wrong install location: $entry"
# The commit it was built from, in the entry and in the version information
# of the installer and the launcher (UTF-16 strings of their resources).
commit=$(git -C "$SOURCE_DIR" rev-parse HEAD)
grep -qE "^\"Commit\"=\"$commit(-modified)?\"\$" <<<"$entry" || fail "no commit $commit in the entry: $entry"
for built in "$SETUP" "$community/zelquin-launcher.exe"; do
    strings -e l "$built" | grep -qE "^Built from commit $commit(-modified)?\$" ||
        fail "no commit $commit in the version information of $(basename "$built")"
done

# What the launcher stores to start faster, as a start would have left it.
launcher_cache="$(wine_user_folder)/AppData/Local/Zelquin Launcher/cache"
mkdir -p "$launcher_cache"
printf 'stored program' >"$launcher_cache/gl-program.bin"

# The uninstaller runs a copy of itself from the temporary folder and returns
# at once: wait for the files to go.
wine "$community/zelquin-launcher-uninstall.exe" /S >"$E2E_TMP/uninstall.log" 2>&1 ||
    fail "the uninstaller failed: $(cat "$E2E_TMP/uninstall.log")"
for _ in $(seq 150); do
    [ -e "$community/zelquin-launcher-uninstall.exe" ] || break
    sleep 0.2
done
for left in zelquin-launcher.exe zelquin-launcher-uninstall.exe zelquin-launcher-licenses; do
    [ ! -e "$community/$left" ] || fail "$left is still in the community folder"
done
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ -f "$community/aworld/aworld.exe" ] || fail "the uninstaller removed the community's files"
[ ! -e "$(dirname "$launcher_cache")" ] || fail "the launcher's cache is still there"
echo "installer: all checks passed"
