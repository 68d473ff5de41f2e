#!/usr/bin/env bash
# The zip's layout, and the launcher's imports: zelquin-launcher.exe at the
# zip's root imports only Windows' own DLLs and those shipped beside it.
set -euo pipefail
: "${ZIP:?ZIP must name zelquin-launcher-windows-x64.zip}"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cmake -E tar xf "$ZIP")
exe="$tmp/zelquin-launcher.exe"
[ -f "$exe" ] || fail "no zelquin-launcher.exe at the zip's root"
[ -f "$tmp/licenses/openssl/LICENSE.txt" ] && [ -f "$tmp/licenses/SDL2/LICENSE.txt" ] ||
    fail "the zip lacks the libraries' licence texts"
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q "^Magic.*(PE32+)" <<<"$headers" && grep -q "^Subsystem.*(Windows GUI)" <<<"$headers" ||
    fail "not a 64-bit GUI program: $(grep -E '^(Magic|Subsystem)' <<<"$headers")"

# DLLs that every Windows installation has in its system folder.
system_dlls="advapi32 bcrypt comctl32 comdlg32 crypt32 dwmapi dwrite gdi32 imm32 kernel32 msvcrt ole32
oleaut32 opengl32 setupapi shell32 shlwapi uiautomationcore user32 uuid version winmm ws2_32"
shipped=$(cd "$tmp" && find . -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers")
[ -n "$imports" ] || fail "objdump found no imports"
for dll in $imports; do
    name=${dll%.dll}
    grep -qw "$name" <<<"$system_dlls" && continue
    grep -qx "$dll" <<<"$shipped" && continue
    fail "zelquin-launcher.exe imports $dll, which is neither a Windows system DLL nor shipped beside it"
done
echo "imports: $(echo $imports)"

# UI Automation: uiautomationcore.dll is not imported (the launcher loads it
# when the first reader comes, so that a launcher nobody reads never loads
# it), and the only functions named for a run-time look-up are the provider
# functions that Wine 8 implements, and UiaRaiseNotificationEvent (absent
# under Wine: used where found). The functions that Wine implements as stubs
# that end the process are never named.
grep -qx uiautomationcore.dll <<<"$imports" &&
    fail "zelquin-launcher.exe imports uiautomationcore.dll: it loads at every start"
named=$(strings -n 6 "$exe" | grep -E '^(Uia[A-Za-z]+|DllGetClassObject|[A-Za-z]+Pattern_[A-Za-z]+)$' | sort -u)
grep -qx UiaReturnRawElementProvider <<<"$named" ||
    fail "zelquin-launcher.exe does not serve UI Automation (it names: $(echo $named))"
uia_allowed="UiaClientsAreListening UiaHostProviderFromHwnd UiaRaiseAutomationEvent
UiaRaiseAutomationPropertyChangedEvent UiaReturnRawElementProvider UiaRaiseNotificationEvent"
for function in $named; do
    grep -qw "$function" <<<"$uia_allowed" ||
        fail "zelquin-launcher.exe names $function (Wine lacks it, or it ends the process there)"
done
echo "UI Automation functions looked up: $(echo $named)"
