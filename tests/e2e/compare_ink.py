#!/usr/bin/env python3
"""Compares a line of text in a screenshot with a reference drawing of the
same line by another renderer, robustly: both are reduced to the text's coverage
of each pixel (from the status line's pink over the page in the screenshot,
from black over white in the reference) and cut to their ink; the line's extent must agree within a few pixels, and the ink's
spread across the line (the ink of each column, left to right) must follow
the reference's closely, and clearly more closely than the reference's
mirror image follows it (so that text drawn in the wrong direction, or with
its letters unjoined or its marks out of place, fails).

  compare_ink.py SHOT_PNG GEOMETRY REFERENCE_PNG [MIN_CORRELATION]

MIN_CORRELATION (default 0.8): how closely the ink must follow.

Prints the measures; exits with 1 when the drawings differ."""

import subprocess
import sys

CONVERT = "/usr/bin/convert"


def mask(args):
    data = subprocess.run([CONVERT] + args + ["-depth", "8", "pgm:-"], check=True,
                          capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # P5 width height maxval, separated by blanks
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height]
    rows = [[pixels[y * width + x] / 255.0 for x in range(width)] for y in range(height)]
    return cut_to_ink(rows)


def cut_to_ink(rows):
    """The rows and columns of a coverage image that hold ink (40% or more)."""
    ys = [y for y, row in enumerate(rows) if max(row) >= 0.4]
    if not ys:
        return []
    xs = [x for x in range(len(rows[0])) if max(row[x] for row in rows) >= 0.4]
    return [row[xs[0]:xs[-1] + 1] for row in rows[ys[0]:ys[-1] + 1]]


def columns(rows, bins):
    """Ink per column, resampled to `bins` columns."""
    width = len(rows[0])
    ink = [sum(row[x] for row in rows) for x in range(width)]
    out = []
    for b in range(bins):
        lo, hi = b * width / bins, (b + 1) * width / bins
        total, x = 0.0, int(lo)
        while x < hi and x < width:
            total += ink[x] * (min(hi, x + 1) - max(lo, x))
            x += 1
        out.append(total)
    return out


def smooth(values):
    return [sum(values[max(0, i - 2):i + 3]) / len(values[max(0, i - 2):i + 3])
            for i in range(len(values))]


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a) ** 0.5
    vb = sum((y - mb) ** 2 for y in b) ** 0.5
    return cov / (va * vb) if va and vb else 0.0


def main():
    shot, geometry, reference = sys.argv[1:4]
    least = float(sys.argv[4]) if len(sys.argv) > 4 else 0.8
    # The status pink RGB(229,34,156) over the page's RGB(248,249,253): the
    # green channel falls from 249 to 34 with the text's coverage.
    drawn = mask([shot, "-crop", geometry, "+repage", "-channel", "G", "-separate", "-fx",
                  "max(0, min(1, (0.976 - u) / 0.843))"])
    ref = mask([reference, "-colorspace", "gray", "-negate"])
    if not drawn or not ref:
        print("no ink in %s" % ("the screenshot" if not drawn else "the reference"))
        return 1
    (dw, dh), (rw, rh) = (len(drawn[0]), len(drawn)), (len(ref[0]), len(ref))
    bins = max(dw, 8)
    a = smooth(columns(drawn, bins))
    b = smooth(columns(ref, bins))
    same = correlation(a, b)
    mirrored = correlation(a, b[::-1])
    print("extent %dx%d, reference %dx%d; ink by column: correlation %.3f, with the mirror "
          "image %.3f" % (dw, dh, rw, rh, same, mirrored))
    ok = (abs(dw - rw) <= max(3, 0.06 * rw) and abs(dh - rh) <= 3 and same >= least and
          same >= mirrored + 0.15)
    return 0 if ok else 1


sys.exit(main())
