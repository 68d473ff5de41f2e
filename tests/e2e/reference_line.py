#!/usr/bin/python3
"""Draws a line of text with another renderer (Pango, through pango-view),
with the fonts and sizes the launcher uses for it, as a reference for its
screenshots: characters of the built-in Noto Sans from Noto Sans, every other
character from the first installed font that fontconfig's sans-serif order
offers for the line's other characters (as the launcher asks fontconfig);
each face sized so that its ascent to descent is PIXELS high (the toolkit's
rule for its fonts), but no face with a smaller em than Noto Sans's (faces
with tall ascent and descent, as Arabic and Thai ones, are not shrunk).
Black on white, no margin, no hinting.

  reference_line.py TEXT PIXELS OUT_PNG

Prints the font files used, one per line."""

import subprocess
import sys
from xml.sax.saxutils import escape

from fontTools.ttLib import TTFont

NOTO_SANS = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"


class Face:
    def __init__(self, path, index=0):
        font = TTFont(path, fontNumber=index, lazy=True)
        self.path = path
        self.cmap = font.getBestCmap() or {}
        self.family = font["name"].getBestFamilyName()
        self.upem = font["head"].unitsPerEm
        self.height = font["hhea"].ascent - font["hhea"].descent


def sorted_fonts(characters):
    charset = " ".join("%x" % ord(c) for c in sorted(set(characters)))
    out = subprocess.run(
        ["fc-match", "-s", "-f", "%{file}\t%{index}\n", "sans-serif:scalable=true:charset=" + charset],
        check=True, capture_output=True, text=True).stdout
    found = [line.split("\t") for line in out.splitlines()]
    return [(f, int(i)) for f, i in found if f.endswith((".ttf", ".otf", ".ttc"))]


def main():
    text, pixels, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    noto = Face(NOTO_SANS)
    # Noto Sans's em at this size (its ascent to descent is `pixels`): the
    # least em of any face.
    least_em = pixels * noto.upem / noto.height
    others = [c for c in text if ord(c) >= 0x80 and ord(c) not in noto.cmap]
    faces, chosen = {}, []
    candidates = sorted_fonts(others) if others else []
    for c in text:
        if ord(c) < 0x80 or ord(c) in noto.cmap:
            chosen.append(noto)
            continue
        for path, index in candidates:
            if (path, index) not in faces:
                faces[(path, index)] = Face(path, index)
            if ord(c) in faces[(path, index)].cmap:
                chosen.append(faces[(path, index)])
                break
        else:
            chosen.append(noto)
    markup, used = "", []
    i = 0
    while i < len(text):
        j = i
        while j < len(text) and chosen[j] is chosen[i]:
            j += 1
        face = chosen[i]
        if face.path not in used:
            used.append(face.path)
        size = round(max(least_em, pixels * face.upem / face.height) * 1024)
        markup += '<span font_family="%s" size="%d">%s</span>' % (
            escape(face.family), size, escape(text[i:j]))
        i = j
    subprocess.run(["pango-view", "-q", "--markup", "--dpi=72", "--margin=0", "--hinting=none",
                    "--subpixel-positions", "--foreground=black", "--background=white",
                    "--text", markup, "-o", out], check=True)
    print("\n".join(used))


main()
