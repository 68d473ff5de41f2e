#!/usr/bin/env bash
# The include-layer check against small source trees, one include each: the
# includes that point down pass, every kind that points up or sideways
# fails with its reason. The layers are the real tools/layers.txt.
set -euo pipefail
check="$SOURCE_DIR/tools/check_layers.py"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# FILE|INCLUDE|EXPECTED ("ok" or a part of the reason printed)
cases=(
    "src/entry/a.cpp|app/launcher_app.hpp|ok"
    "src/entry/a.cpp|ui/gl/gl_renderer.hpp|ok"
    "src/app/a.cpp|pages/home/launcher_grid.hpp|ok"
    "src/pages/home/a.cpp|pages/frame/navigation.hpp|ok"
    "src/pages/home/a.cpp|pages/home/tile_texture.hpp|ok"
    "src/ui/gl/a.cpp|ui/texture.hpp|ok"
    "src/account_client/a.cpp|net/sockets.hpp|ok"
    "server/main.cpp|protocol/protocol.hpp|ok"
    "src/main.cpp|entry/launcher_window.hpp|ok"
    "src/pages/home/a.cpp|pages/account/account_menu.hpp|its own layer"
    "src/pages/frame/a.cpp|pages/home/launcher_grid.hpp|higher layer"
    "src/ui/a.cpp|app/screen.hpp|higher layer"
    "src/net/a.cpp|server/throttle.hpp|not in the launcher stack"
    "server/main.cpp|ui/widgets.hpp|not in the server stack"
    "src/app/a.cpp|nowhere/x.hpp|not in the launcher stack"
    "src/entry/a.cpp|pages/home/launcher_grid.hpp|never includes src/pages (the window reaches the pages only through app)"
    "src/entry/a.cpp|pages/frame/navigation.hpp|never includes src/pages"
    "src/app/a.cpp|pages/frame/navigation.hpp|ok"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$entry"
    rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/src" "$tmp/tree/server" "$tmp/tree/$(dirname "$file")"
    printf '#include "%s"\n' "$include" >"$tmp/tree/$file"
    status=0
    output=$(python3 "$check" "$tmp/tree") || status=$?
    if [ "$expected" = ok ]; then
        [ "$status" -eq 0 ] || { echo "FAIL $file -> $include: refused: $output"; failures=$((failures + 1)); }
    elif [ "$status" -eq 0 ] || ! grep -qF "$expected" <<<"$output"; then
        echo "FAIL $file -> $include: expected \"$expected\", got (status $status): $output"
        failures=$((failures + 1))
    fi
done

# A file outside every module is refused too.
rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/src/unknown" "$tmp/tree/server"
echo 'int x;' >"$tmp/tree/src/unknown/a.cpp"
if python3 "$check" "$tmp/tree" >/dev/null; then
    echo "FAIL a file in no module passed"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "layer check: all cases behave"
