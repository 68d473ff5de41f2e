#!/usr/bin/env bash
# The catalogs' check against a small source tree with one fault each: a
# catalog that lacks a message, keeps one fuzzy or untranslated, or loses a
# placeholder; a template older than the code; a shown text left unmarked.
# The sound tree passes. The check and the template's generator are the real
# ones.
set -euo pipefail
check="$SOURCE_DIR/tools/check_catalogs.py"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

make_tree() {
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree/scripts" "$tmp/tree/src/pages" "$tmp/tree/src/credentials" "$tmp/tree/po"
    cp "$SOURCE_DIR/scripts/update-pot" "$tmp/tree/scripts/"
    mkdir -p "$tmp/tree/assets/windows"
    printf '%s\n' 'INSTALLER_TEXT(DIRECTORY_DESTINATION, N_("Community folder"))' \
        >"$tmp/tree/assets/windows/installer-texts.hpp"
    cat >"$tmp/tree/src/pages/page.cpp" <<'CPP'
constexpr const char* kTitle = N_("Create Account");
void show() {
    ui::label(i18n::tr("Welcome to"), style);
    ui::label("Zelquin Ruzevu", style);
    ui::label(i18n::filled(i18n::tr("Error: %s"), message), style);
    ui::label(i18n::trn("%d player online", "%d players online", n), style);
}
CPP
    printf '%s\n' 'inline constexpr std::string_view RULE = "Password must be ASCII";' \
        >"$tmp/tree/src/credentials/credential_rules.hpp"
    bash "$tmp/tree/scripts/update-pot"
}

# A German catalog of the tree above; $1 is spliced in as the entry for "Error: %s".
write_catalog() {
    cat >"$tmp/tree/po/de.po" <<PO
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Create Account"
msgstr "Konto erstellen"

msgid "Welcome to"
msgstr "Willkommen bei"

$1

#, c-format
msgid "%d player online"
msgid_plural "%d players online"
msgstr[0] "%d Spieler online"
msgstr[1] "%d Spieler online"

msgid "Community folder"
msgstr "Community-Ordner"

msgid "Password must be ASCII"
msgstr "Das Passwort darf nur ASCII-Zeichen enthalten"
PO
}

sound_error='#, c-format
msgid "Error: %s"
msgstr "Fehler: %s"'

# NAME|EXPECTED ("ok" or a part of what the check prints)
cases=(
    "sound|ok"
    "missing|de.po: missing \"Error: %s\""
    "fuzzy|de.po: fuzzy \"Error: %s\""
    "untranslated|de.po: untranslated \"Error: %s\""
    "placeholder lost|placeholders ['%s'] became []"
    "plural form empty|de.po: untranslated \"%d player online\""
    "template stale|in the code, not in the template: \"Show\""
    "text unmarked|\"Play\" is shown but not marked for translation"
    "field name unmarked|\"Back\" is shown but not marked for translation"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name expected <<<"$entry"
    make_tree
    case $name in
        sound) write_catalog "$sound_error" ;;
        missing) write_catalog "" ;;
        fuzzy) write_catalog "#, fuzzy, c-format
msgid \"Error: %s\"
msgstr \"Fehler: %s\"" ;;
        untranslated) write_catalog '#, c-format
msgid "Error: %s"
msgstr ""' ;;
        "placeholder lost") write_catalog 'msgid "Error: %s"
msgstr "Fehler"' ;;
        "plural form empty")
            write_catalog "$sound_error"
            sed -i 's/^msgstr\[1\] .*/msgstr[1] ""/' "$tmp/tree/po/de.po" ;;
        "template stale")
            write_catalog "$sound_error"
            echo 'void more() { ui::text_toggle(i18n::tr("Show"), on); }' >>"$tmp/tree/src/pages/page.cpp" ;;
        "text unmarked")
            write_catalog "$sound_error"
            echo 'void more() { ui::button("Play", style); }' >>"$tmp/tree/src/pages/page.cpp" ;;
        "field name unmarked")
            write_catalog "$sound_error"
            echo 'void more() { ui::last_widget_note().name = "Back"; }' >>"$tmp/tree/src/pages/page.cpp" ;;
    esac
    status=0
    output=$(python3 "$check" "$tmp/tree") || status=$?
    if [ "$expected" = ok ]; then
        [ "$status" -eq 0 ] || { echo "FAIL $name: refused: $output"; failures=$((failures + 1)); }
    elif [ "$status" -eq 0 ] || ! grep -qF -- "$expected" <<<"$output"; then
        echo "FAIL $name: expected \"$expected\", got (status $status): $output"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "catalog check: every case as expected"
