#!/usr/bin/env bash
# The Windows packages are reproducible: a second build of the same sources,
# from a fresh copy in another folder, at a later time, under another umask,
# time zone and locale, without the compiler cache, gives the same bytes as
# the packages that scripts/package-windows made for the build under test:
# zelquin-launcher.exe, the zip and the installer. Both use the dependency
# prefix of the normal build (scripts/check-windows-deps-reproducible shows
# that prefix's libraries are themselves reproducible). On a difference it
# says which file differs and where (diffoscope).
set -euo pipefail
: "${SOURCE_DIR:?SOURCE_DIR must name the checkout}"
: "${ZIP:?ZIP must name the zip made from the build under test}"
: "${SETUP:?SETUP must name the installer made from the build under test}"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$ZIP" ] && [ -f "$SETUP" ] || fail "no packages at $ZIP and $SETUP: run scripts/package-windows first"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zelquin-repro.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The same commit with the same changes, in a folder of its own: a clone, and
# the checkout's uncommitted changes to tracked files applied on top.
copy="$tmp/elsewhere/zelquin source"
git clone -q --no-checkout "$SOURCE_DIR" "$copy"
git -C "$copy" checkout -q --detach "$(git -C "$SOURCE_DIR" rev-parse HEAD)"
git -C "$SOURCE_DIR" diff --binary HEAD | git -C "$copy" apply --allow-empty

# Later, and in other surroundings than the first build. No compiler cache:
# every object is compiled again, here.
sleep 2
(
    umask 0077
    export TZ=Asia/Kathmandu LC_ALL=C.UTF-8 CCACHE_DISABLE=1
    export ZELQUIN_WINDOWS_BUILD_DIR="$tmp/b/build" ZELQUIN_WINDOWS_DIST_DIR="$tmp/b/dist"
    unset SOURCE_DATE_EPOCH ZELQUIN_COMMIT
    cd "$copy"
    bash scripts/package-windows >"$tmp/b.log" 2>&1
) || fail "the second build failed: $(tail -n 30 "$tmp/b.log")"

mkdir -p "$tmp/a/zip" "$tmp/b/zip"
(cd "$tmp/a/zip" && cmake -E tar xf "$ZIP")
(cd "$tmp/b/zip" && cmake -E tar xf "$tmp/b/dist/zelquin-launcher-windows-x64.zip")
pairs=("$tmp/a/zip/zelquin-launcher.exe" "$tmp/b/zip/zelquin-launcher.exe"
    "$ZIP" "$tmp/b/dist/zelquin-launcher-windows-x64.zip"
    "$SETUP" "$tmp/b/dist/zelquin-launcher-setup.exe")
differ=0
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    a=${pairs[i]} b=${pairs[i + 1]}
    sum_a=$(sha256sum <"$a" | cut -d' ' -f1)
    sum_b=$(sha256sum <"$b" | cut -d' ' -f1)
    if [ "$sum_a" = "$sum_b" ]; then
        echo "same: $(basename "$a") $sum_a ($(stat -c %s "$a") bytes)"
        continue
    fi
    differ=1
    echo "DIFFERENT: $(basename "$a"): $sum_a, rebuilt: $sum_b" >&2
    diffoscope --no-progress --max-report-size 200000 --text - "$a" "$b" 2>&1 | head -n 150 >&2 || true
done
# The SHA256SUMS of the second build check the first build's files.
(cd "$(dirname "$ZIP")" && sha256sum --quiet -c "$tmp/b/dist/SHA256SUMS") >&2 || differ=1
((differ == 0)) || fail "the rebuilt packages differ from the build under test"
echo "reproducible: all checks passed"
