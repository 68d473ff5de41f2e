#!/usr/bin/env python3
"""Fails when the translators' files and the source disagree:
- the committed template po/zelquin-launcher.pot differs from the one
  scripts/update-pot makes from the source (a text added, changed or removed
  in the code and the template not made again);
- a shown text is written in the code without a marker (tr(), N_()), so it
  never reaches the template: a string literal handed straight to a widget,
  a header, a reader's name or a status;
- a catalog po/<language>.po lacks a message of the template, keeps one
  fuzzy or untranslated (every plural form counts), or its translation does
  not keep the original's placeholders (%s, %d, %1$s ...), or msgfmt --check
  refuses it.

Usage: check_catalogs.py SOURCE_DIR
"""
import pathlib
import re
import subprocess
import sys
import tempfile

TEMPLATE = "po/zelquin-launcher.pot"
# Calls whose text argument the player sees or hears: a literal there must be
# marked. Names stay as they are and may be written plainly.
SHOWN_CALLS = re.compile(
    r'\b(?:ui::label|ui::button|ui::label_size|ui::button_size|ui::text_toggle|header_label|'
    r'centred_label|field_label|AccessGroup\s*\w*|refuse)\s*\(\s*"([^"]*)"')
SHOWN_FIELDS = re.compile(r'\.(?:name|description|hint|placeholder|message)\s*=\s*"([^"]*)"')
NAMES = {"Zelquin Ruzevu", "Zelquin Launcher", "Zelquin Sync", "ActiveWorlds", "Qorra2", ""}
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t)?[diouxXeEfgGcsp%]")


def unquote(text):
    return bytes(text, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def parse_po(path):
    """The entries of a PO file: dicts of msgid, msgid_plural, msgstr (list),
    flags; obsolete (#~) entries and the header are left out."""
    entries, entry, field = [], None, None

    def finish():
        if entry is not None and entry.get("msgid"):
            entries.append(entry)

    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line.startswith("#~"):
            continue
        if not line:
            finish()
            entry, field = None, None
            continue
        if entry is None:
            entry = {"msgid": "", "msgid_plural": None, "msgstr": {}, "flags": set()}
        if line.startswith("#,"):
            entry["flags"] |= {f.strip() for f in line[2:].split(",")}
        elif line.startswith("#"):
            continue
        elif line.startswith("msgid_plural "):
            field = "msgid_plural"
            entry[field] = unquote(line[len("msgid_plural "):].strip()[1:-1])
        elif line.startswith("msgid "):
            field = "msgid"
            entry[field] = unquote(line[len("msgid "):].strip()[1:-1])
        elif line.startswith("msgstr"):
            m = re.match(r'msgstr(?:\[(\d+)\])?\s+"(.*)"$', line)
            index = int(m.group(1) or 0)
            field = ("msgstr", index)
            entry["msgstr"][index] = unquote(m.group(2))
        elif line.startswith('"') and field is not None:
            text = unquote(line[1:-1])
            if isinstance(field, tuple):
                entry["msgstr"][field[1]] += text
            else:
                entry[field] = (entry[field] or "") + text
    finish()
    return entries


def placeholders(text):
    return sorted(p for p in PLACEHOLDER.findall(text) if p != "%%")


def check_template(root, problems):
    with tempfile.TemporaryDirectory() as tmp:
        fresh = pathlib.Path(tmp) / "fresh.pot"
        run = subprocess.run(["bash", str(root / "scripts/update-pot"), str(fresh)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(f"scripts/update-pot failed: {run.stderr.strip()}")
            return
        committed = root / TEMPLATE
        if not committed.exists() or committed.read_text(encoding="utf-8") != fresh.read_text(
                encoding="utf-8"):
            old = {e["msgid"] for e in parse_po(committed)} if committed.exists() else set()
            new = {e["msgid"] for e in parse_po(fresh)}
            detail = [f'in the code, not in the template: "{m}"' for m in sorted(new - old)]
            detail += [f'in the template, not in the code: "{m}"' for m in sorted(old - new)]
            problems.append(f"{TEMPLATE} is stale (run scripts/update-pot)" +
                            "".join("\n    " + d for d in detail))


def check_unmarked(root, problems):
    for path in sorted((root / "src").rglob("*.[ch]pp")):
        text = path.read_text(encoding="utf-8")
        for pattern in (SHOWN_CALLS, SHOWN_FIELDS):
            for m in pattern.finditer(text):
                if m.group(1) in NAMES or m.group(1).startswith("#"):
                    continue
                line = text.count("\n", 0, m.start()) + 1
                problems.append(f'{path.relative_to(root)}:{line}: "{m.group(1)}" is shown '
                                "but not marked for translation (tr() or N_())")


def check_catalog(po, template, problems):
    name = po.name
    run = subprocess.run(["msgfmt", "--check", "-o", "/dev/null", str(po)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"{name}: msgfmt --check refuses it:\n    " +
                        run.stderr.strip().replace("\n", "\n    "))
    translated = {e["msgid"]: e for e in parse_po(po)}
    for wanted in template:
        msgid = wanted["msgid"]
        entry = translated.get(msgid)
        if entry is None:
            problems.append(f'{name}: missing "{msgid}"')
            continue
        if "fuzzy" in entry["flags"]:
            problems.append(f'{name}: fuzzy "{msgid}"')
        forms = [entry["msgstr"][k] for k in sorted(entry["msgstr"])]
        if not forms or any(not form for form in forms):
            problems.append(f'{name}: untranslated "{msgid}"')
            continue
        originals = [msgid] + ([wanted["msgid_plural"]] if wanted["msgid_plural"] else [])
        expected = placeholders(originals[-1])
        for form in forms:
            # A language's singular form may leave the number out ("one
            # file"), never put in one the original lacks.
            got = placeholders(form)
            if got != expected and not (len(forms) > 1 and set(got) < set(expected)):
                problems.append(f'{name}: "{msgid}": placeholders {expected} became {got} '
                                f'in "{form}"')


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    problems = []
    check_template(root, problems)
    check_unmarked(root, problems)
    template_path = root / TEMPLATE
    template = parse_po(template_path) if template_path.exists() else []
    for po in sorted((root / "po").glob("*.po")):
        check_catalog(po, template, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) in the catalogs")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
