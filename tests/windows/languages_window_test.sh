#!/usr/bin/env bash
# The Windows launcher in the desktop's language under Wine: Wine takes the
# user's language from LC_ALL, and the launcher (GetUserPreferredUILanguages,
# libintl, the catalogs in locale\ beside the exe) names its tiles and buttons
# in German and in Japanese, as a screen reader reads them through UI
# Automation (uia_tree_reader.exe, run with the same LC_ALL). The expected
# names are the shipped catalogs' (po/<language>.po). A screenshot of each.
source "$SOURCE_DIR/tests/windows/wine_lib.sh"
: "${UIA_TREE_READER:?UIA_TREE_READER must name uia_tree_reader.exe}"

install="$E2E_TMP/install"
mkdir -p "$install"
cp "$WINDOWS_LAUNCHER" "$install/zelquin-launcher.exe"
cp -r "$(dirname "$WINDOWS_LAUNCHER")/locale" "$install/locale" ||
    fail "the build made no catalogs beside the exe"

# translated LANGUAGE TEXT: the catalog's translation of TEXT.
translated() {
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1] + "/tools")
from check_catalogs import parse_po
found = {e["msgid"]: e["msgstr"][0] for e in parse_po(sys.argv[1] + "/po/" + sys.argv[2] + ".po")}
print(found[sys.argv[3]])' "$SOURCE_DIR" "$1" "$2"
}

start_xvfb
mkdir -p "$SCREENSHOT_DIR"
for case in "de de_DE.UTF-8" "ja ja_JP.UTF-8"; do
    read -r language locale <<<"$case"
    export LC_ALL=$locale
    expected=("button \"$(translated "$language" "Launch ActiveWorlds")\""
        "group \"$(translated "$language" "Account Management")\""
        "button \"$(translated "$language" "Open Qorra2")\"")
    start_wine_launcher "$install/zelquin-launcher.exe"
    deadline=$((SECONDS + 60))
    while :; do
        wine "$UIA_TREE_READER" 2>"$E2E_TMP/reader.err" | tr -d '\r' | sed 's/^ *//' >"$E2E_TMP/$language.tree" || true
        missing=()
        for line in "${expected[@]}"; do grep -qxF "$line" "$E2E_TMP/$language.tree" || missing+=("$line"); done
        [ ${#missing[@]} -eq 0 ] && break
        [ $SECONDS -lt $deadline ] ||
            fail "LC_ALL=$locale: the reader lacks ${missing[*]}; it reads:
$(cat "$E2E_TMP/$language.tree")"
        sleep 1
    done
    grep -qF 'button "Launch ActiveWorlds"' "$E2E_TMP/$language.tree" &&
        fail "LC_ALL=$locale: a button is still in English"
    screenshot "wine-language-$language" >/dev/null
    close_launcher || fail "LC_ALL=$locale: the launcher did not close cleanly"
done
export LC_ALL=C.UTF-8
