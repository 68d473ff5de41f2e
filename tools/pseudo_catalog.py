#!/usr/bin/env python3
"""Makes a pseudo-language catalog from the translators' template.

  pseudo_catalog.py accented TEMPLATE OUT.po   # en_XA: accented, about 40 % longer
  pseudo_catalog.py mirrored TEMPLATE OUT.po   # ar_XB: the same, drawn right to left

Every message of the template gets a translation, so a glance at the window
shows any text that never reaches the catalogs (it stays plain English), any
text cut off (the closing bracket is missing) and any layout that does not
follow the direction. Printf placeholders (%s, %d, %lu) are kept as they are.
"""
import re
import sys

ACCENTS = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "åƀçđéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýžÅƁÇĐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ"))
PADDING = "ōñé ţŵō ţĥŕéé ƒōûŕ ƒîṽé šîẋ šéṽéñ éîĝĥţ ñîñé ţéñ éļéṽéñ ţŵéļṽé".split()
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[diouxXsc%]")
RLM, RLO, PDF = "\u200f", "\u202e", "\u202c"


def padding_for(text):
    """Words that make the text about 40 % longer."""
    want = round(len(text) * 0.4)
    words = []
    while want > 0:
        word = PADDING[len(words) % len(PADDING)]
        words.append(word)
        want -= len(word) + 1
    return words


def accented(text, mirrored):
    # Placeholders and escapes stay as they are; letters are accented, and
    # in the mirrored form each run of them is drawn right to left.
    parts = []
    for piece in re.split(r"(%s|\\.)" % PLACEHOLDER.pattern, text):
        if not piece:
            continue
        if PLACEHOLDER.fullmatch(piece) or piece.startswith("\\"):
            parts.append(piece)
            continue
        words = re.split(r"(\s+)", "".join(ACCENTS.get(c, c) for c in piece))
        if mirrored:
            words = [RLO + w + PDF if w and not w.isspace() else w for w in words]
        parts.append("".join(words))
    extra = padding_for(text)
    if mirrored:
        extra = [RLO + w + PDF for w in extra]
    body = "".join(parts)
    lines = body.split("\\n")
    lines[-1] = "[" + lines[-1] + (" " + " ".join(extra) if extra else "") + "]"
    if len(lines) > 1:
        lines[0] = "[" + lines[0]
        lines[-1] = lines[-1][1:]
    body = "\\n".join(lines)
    return (RLM + body) if mirrored else body


def entries(template):
    """(msgctxt, msgid, msgid_plural) of each message, as written (escaped)."""
    current, key = {}, None
    for line in template.splitlines() + [""]:
        line = line.strip()
        m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
        if m:
            key = m.group(1)
            if key == "msgctxt" or (key == "msgid" and "msgid" in current):
                if "msgid" in current and "msgstr" in " ".join(current):
                    yield current
                    current = {}
            current[key] = m.group(2)
        elif line.startswith('"') and key:
            current[key] += line[1:-1]
        elif not line:
            if "msgid" in current:
                yield current
            current, key = {}, None


def main():
    kind, template_path, out_path = sys.argv[1:4]
    mirrored = kind == "mirrored"
    code = "ar_XB" if mirrored else "en_XA"
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    out = [
        'msgid ""', 'msgstr ""',
        '"Project-Id-Version: zelquin-launcher\\n"',
        '"PO-Revision-Date: 2026-01-01 00:00+0000\\n"',
        '"Last-Translator: tools/pseudo_catalog.py\\n"',
        '"Language-Team: none\\n"',
        f'"Language: {code}\\n"',
        '"MIME-Version: 1.0\\n"',
        '"Content-Type: text/plain; charset=UTF-8\\n"',
        '"Content-Transfer-Encoding: 8bit\\n"',
        '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"', "",
    ]
    for e in entries(template):
        if e["msgid"] == "":
            continue
        if "msgctxt" in e:
            out.append(f'msgctxt "{e["msgctxt"]}"')
        out.append(f'msgid "{e["msgid"]}"')
        if "msgid_plural" in e:
            out.append(f'msgid_plural "{e["msgid_plural"]}"')
            out.append(f'msgstr[0] "{accented(e["msgid"], mirrored)}"')
            out.append(f'msgstr[1] "{accented(e["msgid_plural"], mirrored)}"')
        else:
            out.append(f'msgstr "{accented(e["msgid"], mirrored)}"')
        out.append("")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
