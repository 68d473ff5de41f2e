#!/usr/bin/env python3
"""Prints the build outputs that the ctest tests with a label run, one a line,
relative to the build folder: the programs the tests start and every file of
the build folder named in their command lines and environments (a launcher
under test, a helper tool). Ninja takes such paths as targets, so another
configuration of the same tree can build just those outputs and what they
depend on, rather than the whole tree.

  label_targets.py BUILD_DIR LABEL

BUILD_DIR is a Ninja build, and built: ctest names a test's program only once
it exists, and the tests that GoogleTest lists are known only then. Exits 1 when no test has the label or they name no program."""

import json
import os
import subprocess
import sys


def test_files(test, build_dir):
    words = list(test.get("command", []))
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for assignment in prop["value"]:
                words.append(assignment.split("=", 1)[-1])
    for word in words:
        for part in word.split(":"):
            path = os.path.realpath(part) if os.path.isabs(part) else ""
            if path.startswith(build_dir + os.sep):
                yield os.path.relpath(path, build_dir)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build_dir = os.path.realpath(sys.argv[1])
    listing = subprocess.run(
        ["ctest", "--test-dir", build_dir, "-L", sys.argv[2], "--show-only=json-v1"],
        check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not tests:
        sys.exit(f"label_targets: no test labelled {sys.argv[2]} in {build_dir}")
    # Only what the build makes (not the files written when it is configured).
    built = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"],
                           check=True, capture_output=True, text=True).stdout
    built = {line.rsplit(": ", 1)[0] for line in built.splitlines()}
    unbuilt = [test["name"] for test in tests if "command" not in test]
    if unbuilt:
        sys.exit(f"label_targets: the programs of {', '.join(unbuilt)} are not built in {build_dir}")
    outputs = sorted({path for test in tests for path in test_files(test, build_dir)} & built)
    if not outputs:
        sys.exit(f"label_targets: the tests labelled {sys.argv[2]} name no program of {build_dir}")
    print("\n".join(outputs))


if __name__ == "__main__":
    main()
