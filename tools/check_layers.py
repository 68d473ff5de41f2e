#!/usr/bin/env python3
"""Fails when an #include in src/ or server/ runs up the layers.

The launcher's layers, top to bottom:
    main -> entry -> app -> pages -> page chrome -> the bottom modules
A file may include its own module and any module of a lower layer. Pages
never include each other; the bottom modules may use one another.

The account server sits beside the launcher, in rooms that form a staircase:
    main, options -> front -> service -> store (interfaces)
                     front -> opening a store -> sqlite, postgres -> store
and the log under them all. It uses only a few bottom modules of src/, and
the launcher never includes it.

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
# The account server's rooms, each a folder under the source root or one unit
# (its path without the suffix), with the rooms below it that it may include.
# The service sees the store only through its interfaces, and only the unit
# that opens a store knows the backends.
SERVER_ROOMS = {
    # main.cpp and the command line
    "server": {"server/front", "server/service", "server/log"},
    # listening, accepting, connections, TLS
    "server/front": {"server/service", "server/store/open_store", "server/store", "server/log"},
    # deciding a request
    "server/service": {"server/store", "server/log"},
    # opening a store from its --db text
    "server/store/open_store": {"server/store/sqlite", "server/store/postgres", "server/store",
                                "server/log"},
    "server/store/sqlite": {"server/store", "server/log"},
    "server/store/postgres": {"server/store", "server/log"},
    # the store's interfaces
    "server/store": {"server/log"},
    "server/log": set(),
}
# The modules of src/ that any room of the server may include.
SERVER_USES_FROM_SRC = {"protocol", "net", "credentials"}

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
        return server_room(relative.with_suffix("").as_posix()) or relative.parent.as_posix()
    # src/main.cpp and any other file directly in src/ is the program entry.
    return relative.parts[1] if len(relative.parts) > 2 else "main"


def server_room(unit: str):
    """The room of a server unit ("server/front/connection"), or None when
    its folder is not a room."""
    if unit in SERVER_ROOMS:
        return unit
    folder = unit.rpartition("/")[0]
    return folder if folder in SERVER_ROOMS else None


def included_module(include: str):
    """The module folder (or server room) an include names, or None for
    headers outside src/ and server/ (generated ones such as
    build_config.hpp, or the file's own neighbours)."""
    parts = include.split("/")
    if len(parts) < 2 or parts[0] in GENERATED:
        return None
    if parts[0] == SERVER:
        unit = include.rpartition(".")[0] or include
        return server_room(unit) or include.rpartition("/")[0]
    return parts[0]


def is_server(module: str) -> bool:
    return module == SERVER or module.startswith(SERVER + "/")


def server_problem(room: str, target: str):
    if not is_server(target):
        if target in SERVER_USES_FROM_SRC:
            return None
        return "the server uses only " + ", ".join(sorted(SERVER_USES_FROM_SRC)) + " from src/"
    if target not in SERVER_ROOMS:
        return f'"{target}" is not a room of the server: give it a place in tools/check_layers.py'
    if target in SERVER_ROOMS[room]:
        return None
    if room in SERVER_ROOMS[target]:
        return "includes a higher room of the server"
    return "includes a room it may not use"


def problem(module: str, target: str):
    if target == module:
        return None
    if is_server(module):
        return server_problem(module, target)
    if is_server(target):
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
            if module not in LAYERS and module not in SERVER_ROOMS:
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
