#!/usr/bin/python3
# The launcher in the player's language, in the real window and as a screen
# reader meets it (pyatspi on this session's accessibility bus): started with
# only the desktop's locale variables set (the locales are not generated on
# this machine), it names its tiles, buttons and header in that language,
# tells the reader the language, and keeps product names as they are. The
# expected texts are the shipped catalogs' (po/<language>.po). Started by
# languages_test.sh inside dbus-run-session.
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.environ["SOURCE_DIR"], "tools"))
from check_catalogs import parse_po  # noqa: E402

LAUNCHER = os.environ["LAUNCHER"]
X_CLOSE_WINDOW = os.environ["X_CLOSE_WINDOW"]
SCREENSHOT_DIR = os.environ["SCREENSHOT_DIR"]
TITLE = "Zelquin Launcher"
failures = []

# (what, environment, catalog expected or None for English, locale the reader is told)
CASES = [
    ("German from LANG", {"LANG": "de_DE.UTF-8"}, "de", "de"),
    ("Japanese from LC_ALL over LANG", {"LC_ALL": "ja_JP.UTF-8", "LANG": "de_DE.UTF-8"}, "ja", "ja"),
    ("Arabic from LANGUAGE", {"LANGUAGE": "ar", "LANG": "en_US.UTF-8"}, "ar", "ar"),
    ("Brazilian Portuguese", {"LANG": "pt_BR.UTF-8"}, "pt_BR", "pt_BR"),
    ("LANGUAGE ignored in the C locale", {"LANGUAGE": "de", "LANG": "C"}, None, "en"),
    ("Traditional Chinese: English", {"LANG": "zh_TW.UTF-8"}, None, "en"),
    ("the override", {"ZELQUIN_LANGUAGE": "ko", "LANG": "de_DE.UTF-8"}, "ko", "ko"),
]
# The texts of the launcher page a reader hears as names.
PAGE_TEXTS = ["Login with Handheld", "Launch Zelquin Sync", "Login without Handheld",
              "Launch ActiveWorlds", "Account Management", "Manage Account", "Emulate Handheld",
              "Open Qorra2"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.05)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == TITLE:
            return app
    return None


def names_and_locales(app):
    names, locales = set(), set()

    def walk(node):
        names.add(node.name)
        locales.add(node.get_object_locale())
        for child in node:
            if child is not None:
                walk(child)

    for _ in range(20):
        try:
            names.clear()
            locales.clear()
            walk(app[0])
            return names, locales
        except Exception:
            pump(0.2)
    return names, locales


def window_id():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


# This client says it reads, as an assistive tool does: the launcher joins the
# accessibility bus only once a reader or a tool is said to run.
Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
    "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
    GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
    None, Gio.DBusCallFlags.NONE, 10000, None)

base = {k: v for k, v in os.environ.items()
        if k not in ("LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "ZELQUIN_LANGUAGE")}
for what, variables, catalog, locale in CASES:
    translations = {}
    if catalog:
        translations = {e["msgid"]: e["msgstr"][0] for e in
                        parse_po(os.path.join(os.environ["SOURCE_DIR"], "po", catalog + ".po"))}
    expected = [translations.get(text, text) for text in PAGE_TEXTS]
    # The header's two lines are one heading to a reader; the game's name stays.
    expected.append(translations.get("Welcome to", "Welcome to") + " Zelquin Ruzevu")
    launcher = subprocess.Popen([LAUNCHER], env=dict(base, **variables), stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    wid, app = None, None
    while time.monotonic() < deadline and (wid is None or app is None):
        wid = wid or window_id()
        app = application()
        pump(0.2)
    if wid is None or app is None:
        fail("%s: no window on the accessibility bus" % what)
        launcher.kill()
        launcher.wait()
        continue
    names, locales = set(), set()
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        names, locales = names_and_locales(app)
        if all(text in names for text in expected):
            break
        pump(0.5)
    missing = [text for text in expected if text not in names]
    if missing:
        fail("%s: the reader does not hear %s; it hears %s" % (what, missing, sorted(names)))
    if catalog:
        english = [t for t in PAGE_TEXTS if t in names and translations.get(t, t) != t]
        if english:
            fail("%s: still in English: %s" % (what, english))
    if locales != {locale}:
        fail("%s: the reader is told the language %s, not %s" % (what, sorted(locales), locale))
    if catalog in ("de", "ja", "ar"):
        subprocess.run(["import", "-window", wid,
                        os.path.join(SCREENSHOT_DIR, "language-%s.png" % catalog)])
    subprocess.run([X_CLOSE_WINDOW, wid])
    try:
        status = launcher.wait(30)
    except subprocess.TimeoutExpired:
        launcher.kill()
        status = "hung"
    if status != 0:
        fail("%s: the launcher ended with %s" % (what, status))
    pump(0.5)

if failures:
    sys.exit(1)
print("languages: every case as expected")
