#!/usr/bin/env python3
"""Fails when an #include in src/ or server/ runs up the layers.

The launcher's layers, top to bottom:
    main -> entry -> app -> pages -> page chrome -> the bottom modules
A file may include its own module and any module of a lower layer. Pages
never include each other; the bottom modules may use one another. The
account server sits beside the launcher and uses only bottom modules.

Usage: check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Rank of each module folder under src/: higher includes lower.
LAYERS = {
    "main": 5,  # src/main.cpp
    "entry": 4,
    "app": 3,
    "launcher": 2,
    "account_screens": 2,
    "page_chrome": 1,
    "ui": 0,
    "account_client": 0,
    "images": 0,
    "platform": 0,
    "credentials": 0,
    "protocol": 0,
    "net": 0,
}
# Headers generated into the build tree (embedded files).
GENERATED = {"embedded"}
PAGE_RANK = 2
BOTTOM_RANK = 0
SERVER = "server"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc"}


def module_of(root: pathlib.Path, path: pathlib.Path) -> str:
    relative = path.relative_to(root)
    if relative.parts[0] == SERVER:
        return SERVER
    # src/main.cpp and any other file directly in src/ is the program entry.
    return relative.parts[1] if len(relative.parts) > 2 else "main"


def included_module(include: str):
    """The module folder an include names, or None for headers outside src/
    (generated ones such as build_config.hpp, or the file's own neighbours)."""
    parts = include.split("/")
    if len(parts) < 2 or parts[0] in GENERATED:
        return None
    return parts[0]


def problem(module: str, target: str):
    if target == module:
        return None
    if module == SERVER:
        if target in LAYERS and LAYERS[target] == BOTTOM_RANK:
            return None
        return "the server uses only the bottom modules"
    if target == SERVER:
        return "the launcher never includes the server"
    if target not in LAYERS:
        return f'"{target}" is not a known module: give it a layer in tools/check_layers.py'
    if module not in LAYERS:
        return f'"{module}" is not a known module: give it a layer in tools/check_layers.py'
    rank, target_rank = LAYERS[module], LAYERS[target]
    if target_rank > rank:
        return "includes a higher layer"
    if target_rank == rank and rank == PAGE_RANK:
        return "pages never include each other"
    if target_rank == rank and rank != BOTTOM_RANK:
        return "includes a module of its own layer"
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    failures = []
    for top in ("src", SERVER):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            module = module_of(root, path)
            if module not in LAYERS and module != SERVER:
                failures.append(f"{path.relative_to(root)}: \"{module}\" is not a known module: "
                                "give it a layer in tools/check_layers.py")
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                target = included_module(match.group(1))
                if target is None:
                    continue
                why = problem(module, target)
                if why:
                    line = text.count("\n", 0, match.start()) + 1
                    failures.append(f'{path.relative_to(root)}:{line}: #include "{match.group(1)}": '
                                    f"{module} -> {target}: {why}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} include(s) against the layers")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
