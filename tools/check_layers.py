#!/usr/bin/env python3
"""Fails when an #include in src/ or server/ runs up the layers that
tools/layers.txt describes.

Usage: check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS_FILE = pathlib.Path(__file__).with_name("layers.txt")
TOPS = ("src", "server")
# Headers generated into the build tree (embedded files), named by folder.
GENERATED = {"embedded"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc"}


class Layers:
    """The stacks of tools/layers.txt: for each stack, each module's layer
    (0 at the top) and the layers whose modules may include one another."""

    def __init__(self, text: str):
        self.stacks = []  # [(name, {module: layer index}, {layer index that shares})]
        self.never = []  # [(module, folder it must not include, why)]
        for number, raw in enumerate(text.splitlines(), 1):
            line, _, comment = raw.partition("#")
            line = line.strip()
            if not line:
                continue
            if line.startswith("never "):
                module, sep, folders = line[len("never "):].partition(":")
                if not sep or not module.strip() or not folders.split():
                    raise ValueError(f"{LAYERS_FILE.name}:{number}: expected 'never MODULE: FOLDER...'")
                for folder in folders.split():
                    self.never.append((module.strip(), folder, comment.strip()))
                continue
            if line.startswith("stack "):
                self.stacks.append((line.split()[1], {}, set()))
                continue
            name, sep, modules = line.partition(":")
            if not sep or not self.stacks or not modules.split():
                raise ValueError(f"{LAYERS_FILE.name}:{number}: expected 'stack NAME' or 'LAYER: MODULE...'")
            _, ranks, shared = self.stacks[-1]
            index = len(set(ranks.values()))
            if name.strip().endswith("*"):
                shared.add(index)
            for module in modules.split():
                ranks[module] = index
        self.modules = {m for _, ranks, _ in self.stacks for m in ranks}
        for source, folder, _ in self.never:
            if source not in self.modules:
                raise ValueError(f"{LAYERS_FILE.name}: 'never {source}': no such module")

    def module_of(self, relative: str):
        """The deepest module that holds the file (or names it), or None."""
        best = None
        unit = relative.rsplit(".", 1)[0]
        for module in self.modules:
            if module in (relative, unit) or relative.startswith(module + "/"):
                if best is None or len(module) > len(best):
                    best = module
        return best

    def problem(self, module: str, target: str):
        if target == module:
            return None
        for source, folder, why in self.never:
            if module == source and (target == folder or target.startswith(folder + "/")):
                return f"never includes {folder}" + (f" ({why})" if why else "")
        reasons = []
        for stack, ranks, shared in self.stacks:
            if module not in ranks:
                continue
            if target not in ranks:
                reasons.append(f"not in the {stack} stack")
                continue
            rank, target_rank = ranks[module], ranks[target]
            if target_rank > rank or (target_rank == rank and rank in shared):
                return None
            reasons.append("includes a higher layer" if target_rank < rank
                           else "includes a module of its own layer")
        return "; ".join(reasons) or "in no stack"


def included_module(layers: Layers, include: str):
    """The module an include names, or None for headers outside src/ and
    server/ (generated ones, or the file's own neighbours)."""
    parts = include.split("/")
    if len(parts) < 2 or parts[0] in GENERATED:
        return None
    path = include if parts[0] == "server" else "src/" + include
    return layers.module_of(path) or path.rsplit("/", 1)[0]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    layers = Layers(LAYERS_FILE.read_text(encoding="utf-8"))
    failures = []
    for top in TOPS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            module = layers.module_of(relative)
            if module is None:
                failures.append(f"{relative}: in no module: give its folder a layer in tools/layers.txt")
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                target = included_module(layers, match.group(1))
                if target is None:
                    continue
                why = layers.problem(module, target)
                if why:
                    line = text.count("\n", 0, match.start()) + 1
                    failures.append(f'{relative}:{line}: #include "{match.group(1)}": '
                                    f"{module} -> {target}: {why}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} include(s) against the layers (tools/layers.txt)")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
