#!/usr/bin/env bash
# The stored shader program: the first start compiles it and stores it in the
# user's cache folder, later starts load it, and a damaged or unwritable store
# costs a compile, never a wrong or missing window. Every way draws the same
# pixels.
source "$E2E_LIB"

cache_file="$XDG_CACHE_HOME/zelquin-launcher/gl-program.bin"

# start_and_shoot NAME EXPECTED_LOG: one start with the log at "info"; the
# launcher page's screenshot in $shot; fails unless the log says EXPECTED_LOG.
start_and_shoot() {
    start_launcher SPDLOG_LEVEL=info
    wait_for_launcher_page "$1"
    grep -qF "$2" "$E2E_TMP/launcher.err" ||
        fail "$1: the log does not say \"$2\": $(cat "$E2E_TMP/launcher.err")"
    local status=0
    close_launcher || status=$?
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
}

same_pixels() {
    local differing
    differing=$("$CONVERT" "$1" "$2" -compose difference -composite -threshold 0 \
        -format "%[fx:int(mean*w*h+0.5)]" info:)
    [ "$differing" -eq 0 ] || fail "$differing pixels differ between $1 and $2"
}

start_xvfb

[ ! -e "$cache_file" ] || fail "the cache file exists before the first start"
start_and_shoot program_cache_compiled "shader program compiled and stored in $cache_file"
compiled=$shot
[ -s "$cache_file" ] || fail "no cache file after the first start"
leftovers=$(find "$(dirname "$cache_file")" -name '*.tmp-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left in the cache folder"

start_and_shoot program_cache_loaded "shader program loaded from $cache_file"
same_pixels "$compiled" "$shot"

# A damaged file: one bit flipped in the middle. The launcher compiles again
# and stores a good binary, which the next start loads.
python3 -c '
import sys
with open(sys.argv[1], "r+b") as f:
    data = bytearray(f.read()); data[len(data) // 2] ^= 0x04; f.seek(0); f.write(data)
' "$cache_file"
start_and_shoot program_cache_damaged "shader program compiled and stored in $cache_file"
same_pixels "$compiled" "$shot"
start_and_shoot program_cache_restored "shader program loaded from $cache_file"

# A truncated file, then a cache folder that cannot be written: still the
# same window, the program compiled.
truncate -s 20 "$cache_file"
start_and_shoot program_cache_truncated "shader program compiled and stored in $cache_file"
rm -rf "$XDG_CACHE_HOME"
printf 'not a folder' >"$XDG_CACHE_HOME"
start_and_shoot program_cache_unwritable "shader program compiled, not stored"
same_pixels "$compiled" "$shot"
echo "PASS"
