#!/usr/bin/python3
# Orca, the screen reader, run headless with its speech written to its debug
# file as it happens, and what it said read back line by line. Started by
# orca_test.py inside the test's private session bus.
import builtins
import os
import re
import subprocess
import sys
import time

# The quoted words, then the voice Orca used, if it logs one.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?:\s*\{.*\}|\s*voice=\S+|\s*None)?\s*$")


def spoken(line):
    """The words of a SPEECH OUTPUT line of Orca's debug file."""
    m = SPEECH.search(line)
    return m.group(1).rstrip() if m else None


def run_orca(debug_file):
    """Runs /usr/bin/orca in this process (orca_test.py starts it as
    `python3 orca_speech.py run DEBUG_FILE ORCA_OPTIONS...`). Orca buffers its
    debug file until it exits; that one file is opened line-buffered instead."""
    real_open = builtins.open

    def line_buffered_open(file, mode="r", *args, **kwargs):
        if file == debug_file and ("w" in mode or "a" in mode):
            return real_open(file, mode, 1, encoding="utf-8")
        return real_open(file, mode, *args, **kwargs)

    builtins.open = line_buffered_open
    import runpy
    runpy.run_path("/usr/bin/orca", run_name="__main__")


class Speech:
    """What Orca said, in order, read from its debug file; a cursor marks how
    far the test has looked."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.cursor = 0
        self._offset = 0
        self._partial = ""

    def _read(self):
        if not os.path.exists(self.path):
            return
        with open(self.path, encoding="utf-8", errors="replace") as f:
            f.seek(self._offset)
            chunk = f.read()
            self._offset = f.tell()
        text = self._partial + chunk
        parts = text.split("\n")
        self._partial = parts.pop()
        for line in parts:
            words = spoken(line)
            if words is not None:
                self.lines.append(words)

    def wait_for(self, wanted, seconds=20):
        """Waits until a line after the cursor is `wanted` (a string, exactly,
        or a compiled pattern); the cursor moves past it. Returns the lines
        said up to and with it, or None when it never came."""
        deadline = time.monotonic() + seconds
        while True:
            self._read()
            for i in range(self.cursor, len(self.lines)):
                line = self.lines[i]
                if (line == wanted) if isinstance(wanted, str) else wanted.search(line):
                    said = self.lines[self.cursor:i + 1]
                    self.cursor = i + 1
                    return said
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def quiet_for(self, seconds):
        """Waits `seconds` and returns what was said after the cursor
        meanwhile (cursor moved past it)."""
        time.sleep(seconds)
        self._read()
        said = self.lines[self.cursor:]
        self.cursor = len(self.lines)
        return said

    def since(self, start):
        self._read()
        return self.lines[start:]


if __name__ == "__main__" and len(sys.argv) >= 3 and sys.argv[1] == "run":
    debug_file = sys.argv[2]
    sys.argv = ["orca", "--debug", "--debug-file=" + debug_file] + sys.argv[3:]
    run_orca(debug_file)
