#!/usr/bin/env bash
# The shaping libraries cost nothing until text needs them: a launcher that
# has shown only Latin text (its pages and a Latin server reply) maps none of
# HarfBuzz, FriBidi and Graphite2; an Arabic reply then opens them and is
# drawn joined, as Pango draws it. With a HarfBuzz that lacks its functions
# (a broken install) the launcher says so on its error stream and still shows
# the reply, unshaped.
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/account_steps.sh"
source "$(dirname "$E2E_LIB")/reply_steps.sh"

E2E_DIR=$(dirname "$E2E_LIB")
FONT_PYTHON=/usr/bin/python3 # Debian's, with python3-fonttools
BODY_PIXELS=12.5             # the status line's size, at one pixel a point
SHAPING_LIBRARIES='lib(harfbuzz|fribidi|graphite2)\.so'
ARABIC="مرحبا بكم في المجتمع"

# shaping_mapped -> the shaping libraries the launcher has mapped, one a line.
shaping_mapped() {
    grep -oE "[^/ ]*$SHAPING_LIBRARIES[^ ]*" "/proc/$LAUNCHER_PID/maps" | sort -u || true
}

start_reply_server
start_xvfb
start_launcher
fill_create_form "Player One" "secret pass"
AREA=$(status_area create "Create Account")

server_answers create "Create Account" shaping_latin_reply "Welcome to the community" "$AREA"
mapped=$(shaping_mapped)
[ -z "$mapped" ] || fail "Latin text only, yet the shaping libraries are mapped: $mapped"

server_answers create "Create Account" shaping_arabic_reply "$ARABIC" "$AREA"
mapped=$(shaping_mapped)
for library in harfbuzz fribidi; do
    grep -q "lib$library" <<<"$mapped" || fail "an Arabic reply is shown, yet lib$library is not mapped ($mapped)"
done
reference="$SCREENSHOT_DIR/shaping_arabic_reply_reference.png"
"$FONT_PYTHON" "$E2E_DIR/reference_line.py" "$ARABIC" "$BODY_PIXELS" "$reference" >/dev/null ||
    fail "no reference drawing of \"$ARABIC\""
measures=$("$FONT_PYTHON" "$E2E_DIR/compare_ink.py" "$SCREENSHOT_DIR/shaping_arabic_reply.png" "$AREA" "$reference" 0.8) ||
    fail "the Arabic reply is not drawn as Pango draws it ($measures)"
echo "arabic after opening the libraries: $measures"
status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"

# A HarfBuzz without its functions, found first on the library path.
broken="$E2E_TMP/broken-harfbuzz"
mkdir -p "$broken"
printf 'int not_harfbuzz(void) { return 0; }\n' >"$broken/stub.c"
cc -shared -fPIC -o "$broken/libharfbuzz.so.0" "$broken/stub.c" || fail "no stand-in library built"
start_launcher LD_LIBRARY_PATH="$broken${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fill_create_form "Player One" "secret pass"
server_answers create "Create Account" shaping_missing_library "$ARABIC" "$AREA"
grep -q "libharfbuzz.so.0 has no hb_" "$E2E_TMP/launcher.err" ||
    fail "no word of the broken library on the error stream: $(cat "$E2E_TMP/launcher.err")"
status=0
close_launcher || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "shaping on demand: all checks passed"
