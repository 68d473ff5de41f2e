#!/usr/bin/env bash
# The launcher's window under Wine, read from another process as a screen
# reader reads it through UI Automation (uia_tree_reader.exe: the client calls
# that Wine implements across processes): on the launcher page, the account
# menu and the create-account form, every control with its control type and
# name in reading order, the submit button's enabled state following the
# fields, and the keyboard focus following clicks and Tab. The pages are
# changed as a player changes them (clicks and keys); the launcher keeps
# running with the reader attached and closes cleanly.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
BINARY_DIR=$LINUX_BUILD_DIR # the widget locator of account_steps.sh
source "$SOURCE_DIR/tests/e2e/account_steps.sh"
: "${UIA_TREE_READER:?UIA_TREE_READER must name uia_tree_reader.exe}"

# read_tree NAME: the tree as the reader prints it, in $E2E_TMP/NAME.tree.
read_tree() {
    kill -0 "$LAUNCHER_PID" 2>/dev/null || fail "the launcher ended: $(tail -n 5 "$E2E_TMP/launcher.err")"
    wine "$UIA_TREE_READER" 2>"$E2E_TMP/reader.err" | tr -d '\r' >"$E2E_TMP/$1.tree" ||
        fail "the reader failed: $(cat "$E2E_TMP/reader.err")"
}

# in_order FILE LINE...: the lines (indentation aside) appear in FILE in
# this order, possibly with others between them.
in_order() {
    local file=$1
    shift
    sed 's/^ *//' "$file" | awk -v expected="$(printf '%s\n' "$@")" '
        BEGIN { n = split(expected, want, "\n"); i = 1 }
        i <= n && $0 == want[i] { i++ }
        END { exit i <= n ? 1 : 0 }'
}

# expect_tree NAME LINE...: reads until the tree holds the lines in order
# (the window publishes its tree in the frame after a change; each read
# starts a Wine process, about 3 s): up to 30 s.
expect_tree() {
    local name=$1 deadline=$((SECONDS + 30))
    shift
    while :; do
        read_tree "$name"
        in_order "$E2E_TMP/$name.tree" "$@" && return 0
        [ $SECONDS -lt $deadline ] || break
        sleep 0.5
    done
    fail "the $name tree lacks, in this order: $(printf '\n  %s' "$@")
it reads:
$(cat "$E2E_TMP/$name.tree")"
}

# depth_of NAME LINE: the indentation level of LINE in the NAME tree.
depth_of() {
    awk -v line="$2" '{ text = $0; sub(/^ */, "", text) } text == line {
        print (length($0) - length(text)) / 2; exit }' "$E2E_TMP/$1.tree"
}

# uia_loaded: whether the launcher's process has uiautomationcore.dll mapped.
uia_loaded() { grep -qi 'uiautomationcore' "/proc/$LAUNCHER_PID/maps"; }

start_xvfb
start_wine_launcher "$WINDOWS_LAUNCHER"
# Without a reader the launcher does not even load UI Automation.
grep -q 'user32' "/proc/$LAUNCHER_PID/maps" || fail "the launcher's process is not the Windows program"
uia_loaded && fail "uiautomationcore.dll is loaded before any reader came"

# The launcher page: the header as text, each tile a group named by its
# title holding its button; the pictures are not read.
expect_tree launcher 'window "Zelquin Launcher"' \
    'group "Login with Handheld"' 'button "Launch Zelquin Sync"' \
    'group "Login without Handheld"' 'button "Launch ActiveWorlds"' \
    'group "Account Management"' 'button "Manage Account"' \
    'group "Emulate Handheld"' 'button "Open Qorra2"'
[ "$(depth_of launcher 'button "Manage Account"')" -gt "$(depth_of launcher 'group "Account Management"')" ] ||
    fail "the Manage Account button is not inside its tile: $(cat "$E2E_TMP/launcher.tree")"
uia_loaded || fail "uiautomationcore.dll is not loaded while a reader reads"
grep -q '^ *type ' "$E2E_TMP/launcher.tree" && fail "an element of unknown control type: $(cat "$E2E_TMP/launcher.tree")"

# A reader that goes away in the middle of its questions leaves the launcher
# running and serving the next one.
for _ in 1 2 3; do
    wine "$UIA_TREE_READER" >/dev/null 2>&1 &
    reader=$!
    sleep 2.5
    kill -9 "$reader" 2>/dev/null || true
    wait "$reader" 2>/dev/null || true
done
expect_tree after_killed_readers 'window "Zelquin Launcher"' 'button "Manage Account"'

# The account menu, reached as a player reaches it.
press launcher button "Manage Account"
expect_tree menu 'window "Zelquin Launcher"' 'button "Create Account"' 'button "Change Password"'
grep -q '"Back"' "$E2E_TMP/menu.tree" || fail "no Back button on the menu: $(cat "$E2E_TMP/menu.tree")"
grep -q '◀' "$E2E_TMP/menu.tree" && fail "the arrow of Back is read: $(cat "$E2E_TMP/menu.tree")"

# The form: each field named by its label, the submit button disabled while
# the fields are empty.
press menu button "Create Account"
expect_tree form 'edit "Username"' 'edit "Password"' 'edit "Confirm Password"' \
    'button "Create Account" disabled'

# The focus follows a click on a field, then Tab, as a reader hears it: the
# user name, the Show toggle beside the "Password" label, the password field.
press create field "4–15 letters, numbers, spaces"
expect_tree focus_click 'edit "Username" focused'
xdotool key --delay 60 Tab
expect_tree focus_tab 'edit "Username"' 'button "Show" focused'
xdotool key --delay 60 Tab
expect_tree focus_tab_tab 'button "Show"' 'edit "Password" focused'
[ "$(grep -c ' focused$' "$E2E_TMP/focus_tab_tab.tree")" -eq 1 ] ||
    fail "not exactly one element has the focus: $(cat "$E2E_TMP/focus_tab_tab.tree")"

# Filled fields enable the submit button.
type_into create "4–15 letters, numbers, spaces" "Wine Reader"
type_into create "4+ ASCII characters" "secret one"
type_into create "Re-enter your password" "secret one"
expect_tree filled 'edit "Confirm Password" focused' 'button "Create Account"'
grep -q 'secret one' "$E2E_TMP/filled.tree" && fail "the password is read: $(cat "$E2E_TMP/filled.tree")"

# Back to the launcher page: its tree again.
press create button "◀ Back"
expect_tree back 'group "Login with Handheld"' 'button "Launch Zelquin Sync"'

status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window with a reader attached"
echo "Windows launcher read through UI Automation: all checks passed"
