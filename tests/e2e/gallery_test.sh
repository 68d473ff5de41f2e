#!/usr/bin/env bash
# The gallery: every page in every language the build holds (English, each
# catalog in locale/ beside the program, the pseudo-languages among them), in
# the real window, reached with the keys as a player reaches them. Each page
# must differ from the page before (the keys worked), a translated page from
# the English one (the catalog is read), and a right-to-left page must be
# mirrored: the first tile's orange button in the right half, the Back
# button's grey at the right of the form. With GALLERY_UPDATE=1 the shots are
# also written, made small, to docs/screenshots/LANGUAGE/PAGE.png.
source "$E2E_LIB"

locale_dir="$(dirname "$LAUNCHER")/locale"
languages="en $(ls "$locale_dir" 2>/dev/null | tr "\n" " ")"
for pseudo in en_XA ar_XB; do
    [[ " $languages " == *" $pseudo "* ]] || fail "no $pseudo catalog in $locale_dir"
done
pages="launcher menu create create_status change"

# count_in FILE "R,G,B" GEOMETRY [FUZZ]: pixels of that colour (2 % fuzz) in the crop.
count_in() {
    "$CONVERT" "$1" -crop "$3" +repage -alpha set -fuzz "${4:-2}%" -transparent "rgb($2)" -alpha extract \
        -format "%[fx:int((1-mean)*w*h+0.5)]" info:
}
# differs A B: the two shots differ in more than 500 pixels.
differs() {
    local n
    n=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    [ "${n%% *}" -gt 500 ] 2>/dev/null
}
keys() {
    xdotool key --delay 60 "$@"
    settle 0.5
}
# shot_when NAME CHECK [ARGS...]: screenshots NAME until `CHECK SHOT ARGS...`
# holds (a page, or a status line, can take several frames to show, more so
# in a slow build): 30 s at most; the last shot stays for the checks below.
shot_when() {
    local name=$1 shot
    shift
    for _ in $(seq 60); do
        shot=$(screenshot "$name")
        "$1" "$shot" "${@:2}" && return 0
        sleep 0.5
    done
}
unlike_page() { differs "$1" "$SCREENSHOT_DIR/$2.png"; }
pink_line() { [ "$(count_in "$1" "229,34,156" 650x680+0+0 15)" -gt 30 ]; }

start_xvfb
for lang in $languages; do
    start_launcher ZELQUIN_LANGUAGE="$lang"
    # The orange of the first tile's button, wherever it stands.
    for _ in $(seq 60); do
        shot=$(screenshot "gallery_${lang}_launcher")
        [ "$(count_in "$shot" "255,153,0" 650x400+0+150)" -gt 2000 ] && break
        sleep 0.5
    done
    xdotool mousemove --window "$WINDOW_ID" 640 675
    settle
    screenshot "gallery_${lang}_launcher" >/dev/null
    keys Tab Tab Tab Return # Manage Account
    shot_when "gallery_${lang}_menu" unlike_page "gallery_${lang}_launcher"
    keys Tab Return # Create Account
    shot_when "gallery_${lang}_create" unlike_page "gallery_${lang}_menu"
    # A user name the rules refuse, the password twice: the status line.
    keys Tab
    xdotool type --delay 40 "abc"
    keys Tab Tab
    xdotool type --delay 40 "abcd"
    keys Tab
    xdotool type --delay 40 "abcd"
    keys Tab Tab Return # Back, then the enabled submit button
    shot_when "gallery_${lang}_create_status" pink_line
    keys shift+Tab Return # Back to the launcher
    keys Tab Tab Tab Return Tab Tab Return # the menu, then Change Password
    shot_when "gallery_${lang}_change" unlike_page "gallery_${lang}_create_status"
    close_launcher || fail "the launcher in $lang ended badly"

    previous=""
    for page in $pages; do
        shot="$SCREENSHOT_DIR/gallery_${lang}_$page.png"
        if [ -n "$previous" ]; then
            differs "$shot" "$previous" || fail "$lang: the $page page looks like the page before it"
        fi
        if [ "$lang" != en ]; then
            differs "$shot" "$SCREENSHOT_DIR/gallery_en_$page.png" ||
                fail "$lang: the $page page looks English"
        fi
        previous=$shot
    done
    status="$SCREENSHOT_DIR/gallery_${lang}_create_status.png"
    [ "$(count_in "$status" "229,34,156" 650x680+0+0 15)" -gt 30 ] || fail "$lang: no pink status line"

    launcher="$SCREENSHOT_DIR/gallery_${lang}_launcher.png"
    right_orange=$(count_in "$launcher" "255,153,0" 325x400+325+150)
    left_orange=$(count_in "$launcher" "255,153,0" 325x400+0+150)
    case "$lang" in
        ar* | he* | fa* | ur*)
            [ "$right_orange" -gt 2000 ] && [ "$left_orange" -lt 200 ] ||
                fail "$lang: the first tile is not at the right ($left_orange | $right_orange)"
            # The Back button's fill (gray 230) at the right of the form, not at the left.
            form="$SCREENSHOT_DIR/gallery_${lang}_create.png"
            [ "$(count_in "$form" "230,230,230" 200x60+420+270)" -gt 2000 ] &&
                [ "$(count_in "$form" "230,230,230" 200x60+30+270)" -lt 500 ] ||
                fail "$lang: Back is not at the right of the form"
            ;;
        *)
            [ "$left_orange" -gt 2000 ] && [ "$right_orange" -lt 200 ] ||
                fail "$lang: the first tile is not at the left ($left_orange | $right_orange)"
            ;;
    esac

    if [ "${GALLERY_UPDATE:-}" = 1 ]; then
        mkdir -p "$SOURCE_DIR/docs/screenshots/$lang"
        for page in $pages; do
            "$CONVERT" "$SCREENSHOT_DIR/gallery_${lang}_$page.png" -strip +dither -colors 256 \
                -define png:compression-level=9 "PNG8:$SOURCE_DIR/docs/screenshots/$lang/$page.png"
        done
    fi
done
echo "gallery: $languages"
