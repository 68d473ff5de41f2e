# Shared helpers of the Windows build's window tests: the Linux window-test
# helpers (tests/e2e/lib.sh: private Xvfb, screenshots, clicks) with the
# launcher run under Wine in the build's throwaway prefix. Source it.
: "${WINDOWS_LAUNCHER:?WINDOWS_LAUNCHER must name zelquin-launcher.exe}"
: "${LINUX_BUILD_DIR:?LINUX_BUILD_DIR must name a Linux build of the same tree}"
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX WINEDEBUG=-all
export LC_ALL=C.UTF-8 # paths with non-ASCII letters pass to Windows programs intact
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
LAUNCHER=$WINDOWS_LAUNCHER
X_CLOSE_WINDOW="$LINUX_BUILD_DIR/tests/e2e/x_close_window"
source "$SOURCE_DIR/tests/e2e/lib.sh"
# Wine's processes of this test end with it (its desktop process is tied to
# this test's Xvfb).
E2E_CLEANUP+=("wineserver -k 2>/dev/null")

# The Windows path of a Linux path.
windows_path() { winepath -w "$1" 2>/dev/null; }

# registry_values KEY: the key's values as "Name"="text" lines in UTF-8,
# backslashes as written in Windows (reg query writes in the console's code
# page, which loses letters outside it; reg export writes UTF-16).
registry_values() {
    local file="$E2E_TMP/registry-export.reg"
    rm -f "$file"
    wine reg export "$1" "$(windows_path "$file")" /y >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed 's/\\\\/\\/g'
}

# The Linux path of the prefix's user folder (C:\users\<user>).
wine_user_folder() {
    local folder
    folder=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
    [ -n "$folder" ] || fail "the prefix has no user folder"
    echo "$folder"
}

# start_wine_launcher EXE: starts it under Wine from the current directory
# and waits up to 120 s for its window; sets WINDOW_ID and LAUNCHER_PID.
start_wine_launcher() {
    wine "$1" >"$E2E_TMP/launcher.out" 2>"$E2E_TMP/launcher.err" &
    LAUNCHER_PID=$!
    wait_for_launcher_window 120 "launcher window under Wine"
    settle 1
}

# client_size: "W H" of the launcher window's client area as Windows reports it.
client_size() {
    xwininfo -id "$WINDOW_ID" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'
}
