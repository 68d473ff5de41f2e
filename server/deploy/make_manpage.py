#!/usr/bin/env python3
"""Writes the manual page from its template and the built server's own help
texts, so that the page's option lists are the program's.

make_manpage.py BINARY TEMPLATE OUTPUT VERSION DATE
"""
import subprocess
import sys


def verbatim(text: str) -> str:
    """Help text as lines of a no-fill block: backslashes and a leading dot
    or apostrophe would be read as troff requests otherwise."""
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def help_text(binary: str, *arguments: str) -> str:
    text = subprocess.run([binary, *arguments, "--help"], check=True,
                          capture_output=True, text=True).stdout
    # The usage lines are the page's synopsis already.
    return text.split("\n\n", 1)[1] if text.startswith("Usage:") else text


def main() -> None:
    binary, template, output, version, date = sys.argv[1:6]
    with open(template, encoding="utf-8") as source:
        page = source.read()
    page = (page.replace("@OPTIONS@", verbatim(help_text(binary)))
            .replace("@ACCOUNTS@", verbatim(help_text(binary, "accounts")))
            .replace("@VERSION@", version).replace("@DATE@", date))
    with open(output, "w", encoding="utf-8") as target:
        target.write(page)


if __name__ == "__main__":
    main()
