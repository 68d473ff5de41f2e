#!/usr/bin/env python3
"""Writes the installer's languages as NSIS lines: one MUI_LANGUAGE per
language with a catalog (English first: the fallback NSIS picks where the
system's language has none), and a LangString for each of the installer's
own texts (assets/windows/installer-texts.hpp) in each language, from
po/<language>.po; a text a catalog lacks stays English.

Usage: installer_texts.py SOURCE_DIR OUTPUT.nsh
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from check_catalogs import parse_po  # noqa: E402

# Catalog name -> NSIS's language (its Contrib/Language files).
NSIS_LANGUAGES = {
    "de": "German", "fr": "French", "es": "Spanish", "pt_BR": "PortugueseBR",
    "ru": "Russian", "ja": "Japanese", "zh_CN": "SimpChinese", "ko": "Korean",
    "hi": "Hindi", "ar": "Arabic", "he": "Hebrew",
}
ENTRY = re.compile(r"INSTALLER_TEXT\((\w+),\s*N_\(((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*\)\)")
LITERAL = re.compile(r"\"((?:[^\"\\]|\\.)*)\"")
# The path of aworld.exe in the chosen folder, as NSIS writes it.
PATH = "$INSTDIR\\aworld\\aworld.exe"


def c_string(literals):
    text = "".join(LITERAL.findall(literals))
    return bytes(text, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def nsis_string(text):
    text = text.replace("$", "$$").replace('"', '$\\"').replace("\r", "").replace("\n", "$\\r$\\n")
    return '"' + text.replace("%s", PATH) + '"'


def main():
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    texts = [(name, c_string(body)) for name, body in
             ENTRY.findall((root / "assets/windows/installer-texts.hpp").read_text(encoding="utf-8"))]
    if not texts:
        sys.exit("installer_texts.py: no INSTALLER_TEXT in installer-texts.hpp")
    languages = [("English", {})]
    for code, nsis in NSIS_LANGUAGES.items():
        po = root / "po" / f"{code}.po"
        if po.exists():
            found = {e["msgid"]: e["msgstr"].get(0, "") for e in parse_po(po)
                     if "fuzzy" not in e["flags"]}
            languages.append((nsis, found))
    lines = [f'!insertmacro MUI_LANGUAGE "{nsis}"' for nsis, _ in languages]
    for name, english in texts:
        for nsis, found in languages:
            text = found.get(english) or english
            lines.append(f"LangString {name} ${{LANG_{nsis.upper()}}} {nsis_string(text)}")
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
