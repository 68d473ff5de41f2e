#!/usr/bin/python3
# A blind player's way through the launcher, heard through Orca: Orca runs
# headless (its speech written to its debug file), the launcher in the real
# window, keys sent as a player types them. Each step's speech is checked and,
# when $TRANSCRIPT names a file, written there page by page. Started by
# orca_test.sh inside dbus-run-session.
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_speech import Speech  # noqa: E402

LAUNCHER = os.environ["LAUNCHER"]
X_CLOSE_WINDOW = os.environ["X_CLOSE_WINDOW"]
WORK = os.environ["ORCA_WORK"]
TRANSCRIPT = os.environ.get("TRANSCRIPT", "")
EXPLORE = os.environ.get("ORCA_EXPLORE") == "1"
TITLE = "Zelquin Launcher"
HERE = os.path.dirname(os.path.abspath(__file__))

failures = []
transcript = []  # (page, step, lines)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def set_accessibility_enabled():
    """What an assistive tool does first: tells the desktop's accessibility
    bus that it is wanted (org.a11y.Status IsEnabled)."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def keys(*names, delay_ms=120):
    """Keys pressed one after another, `delay_ms` apart (a player's pace)."""
    for name in names:
        xdotool("key", "--delay", "0", name)
        time.sleep(delay_ms / 1000)


def type_text(text):
    # About 12 characters a second: a fast typist.
    xdotool("type", "--delay", "80", text)


speech = None
page = "Start"


def step(name, action, expected, seconds=20, settle=0.6):
    """Does `action`, then waits for each of `expected` in order (exact
    lines, or compiled patterns); after the last one, waits `settle` seconds
    more for anything said twice or later. Records what was said."""
    start = len(speech.lines)
    action()
    said = []
    for wanted in expected:
        got = speech.wait_for(wanted, seconds)
        if got is None:
            fail("%s / %s: never said %r; said %r" % (page, name, wanted, speech.since(start)))
            break
        said += got
    said += speech.quiet_for(settle)
    transcript.append((page, name, said))
    if EXPLORE:
        print("%-22s %-40s %r" % (page, name, said), flush=True)
    return said


def never_twice(name, said):
    seen = set()
    for line in said:
        if line in seen:
            fail("%s / %s: %r said twice in %r" % (page, name, line, said))
        seen.add(line)


def never_said(name, said, words):
    for line in said:
        if words in line:
            fail("%s / %s: %r was said (%r)" % (page, name, words, line))


def start_orca():
    prefs = os.path.join(WORK, "orca-prefs")
    os.makedirs(prefs, exist_ok=True)
    debug_file = os.path.join(WORK, "orca-debug.out")
    orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "orca_speech.py"), "run",
                             debug_file, "-u", prefs],
                            stdout=open(os.path.join(WORK, "orca.out"), "w"), stderr=subprocess.STDOUT)
    return orca, Speech(debug_file)


def stop(process, wid):
    """Orca acts on TERM at its next event: a key follows."""
    process.send_signal(signal.SIGTERM)
    for _ in range(20):
        if process.poll() is not None:
            return
        if wid:
            xdotool("key", "--window", wid, "shift")
        time.sleep(0.25)
    process.kill()
    process.wait()


set_accessibility_enabled()
orca, speech = start_orca()
if speech.wait_for("Screen reader on.", 60) is None:
    print("FAIL: Orca did not start: %s" % open(os.path.join(WORK, "orca.out")).read(), file=sys.stderr)
    orca.kill()
    sys.exit(1)

launcher = subprocess.Popen([LAUNCHER], stderr=open(os.environ["LAUNCHER_ERR"], "w"))
found = subprocess.run(["timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                        "^%s$" % TITLE], capture_output=True, text=True).stdout.split()
wid = found[0] if found else None
if not wid:
    fail("no launcher window")
    stop(orca, None)
    launcher.kill()
    sys.exit(1)


USERNAME = "Reader One"
SECRET = "s3cret-Pass9"
NEW_SECRET = "n3w-Secret7x"

# ---- The launcher page: the window's name when it gets the focus, then
# each tile's title and text as the focus enters it, before its button.
page = "Launcher page"
# As a window manager does when the window appears: the focus at once,
# before the launcher serves readers.
said = step("start-up: the window gets the focus", lambda: xdotool("windowfocus", "--sync", wid),
            [TITLE + " frame."])
tiles = [("Login with Handheld", "Original experience", "Launch Zelquin Sync"),
         ("Login without Handheld", "For those who don't own a handheld", "Launch ActiveWorlds"),
         ("Account Management", "Create account or change password", "Manage Account"),
         ("Emulate Handheld", "Zelquin handhelds in your web browser", "Open Qorra2")]

def entering(title, text, button):
    """What Orca says as the focus enters a panel: its name, the labels in it
    of three words or more (its rule for a panel's text), then the button."""
    return [title + " panel."] + ([text] if len(text.split()) >= 3 else []) + [button + " push button."]


for title, text, button in tiles:
    said = step("Tab", lambda: keys("Tab"), ["tab"] + entering(title, text, button))
    never_twice("Tab to " + button, said)
# Back into the same tile: its button alone.
said = step("Shift+Tab", lambda: keys("shift+Tab"), entering(*tiles[2]))
never_twice("Shift+Tab", said)
# Orca's own command (where am I, the keypad's Enter) is Orca's: the page stays.
said = step("where am I (KP_Enter)", lambda: keys("KP_Enter"), ["Manage Account push button."], settle=1.5)
never_said("where am I", said, "Account Management heading")

# ---- Return opens the menu: its heading, heard without moving.
page = "Account menu"
said = step("Return on Manage Account", lambda: keys("Return"), ["return", "Account Management heading level 1."])
never_twice("the menu appears", said)
cards = [("Create Account", "Join Zelquin Ruzevu with a new account", "Create Account"),
         ("Change Password", "Keep your account secure by updating your password", "Change Password")]
for name, keyname, card in (("Tab", "Tab", cards[0]), ("Tab", "Tab", cards[1]),
                            ("Shift+Tab", "shift+Tab", cards[0])):
    said = step(name, lambda: keys(keyname), (["tab"] if keyname == "Tab" else []) + entering(*card))
    never_twice(name, said)

# ---- The form: its heading, the fields, typing and deleting.
page = "Create Account form"
said = step("Return on Create Account", lambda: keys("Return"), ["return", "Create Account heading level 1."])
never_twice("the form appears", said)
said = step("Tab", lambda: keys("Tab"), ["tab", "Username entry 4\u201315 letters, numbers, spaces."])


def echoed(text):
    """Orca's key echo of `text` typed: each key by its character, the
    space bar as "space", Shift named before a capital."""
    words = []
    for c in text:
        if c.isupper():
            words.append("left shift")
        words.append("space" if c == " " else c)
    return words


said = step("type the user name", lambda: type_text(USERNAME), echoed(USERNAME))
# The key, then the character it deleted.
said = step("BackSpace", lambda: keys("BackSpace"), ["backspace", USERNAME[-1]])
said = step("type the last letter again", lambda: type_text(USERNAME[-1]), echoed(USERNAME[-1]))
said = step("Tab", lambda: keys("Tab"), ["tab", "Show toggle button not pressed."])
said = step("Tab", lambda: keys("Tab"), ["tab", "Password password text."])


def bullets_only(name, said):
    """A password field: one bullet for each character typed, never a
    letter, never a row of them."""
    if not said or any(line != "\u2022" for line in said) or len(said) > len(SECRET):
        fail("%s / %s: said %r" % (page, name, said))


said = step("type the password", lambda: type_text(SECRET), ["\u2022"], settle=2)
bullets_only("type the password", said)
said = step("Tab", lambda: keys("Tab"), ["Confirm Password password text."])
said = step("type it again", lambda: type_text(SECRET), ["\u2022"], settle=2)
bullets_only("type it again", said)
said = step("Tab", lambda: keys("Tab"), ["Back push button."])
said = step("Tab", lambda: keys("Tab"), ["tab", "Create Account push button."])

# ---- The server's answers, once each, with their outcome.
said = step("Return: submit", lambda: keys("Return"),
            ["return", "notification Connecting to server...", "notification Account created.", "Success."],
            settle=1.5)
never_twice("the answer", said)
said = step("Shift+Tab", lambda: keys("shift+Tab"), ["left shift", "Back push button."])
said = step("Tab", lambda: keys("Tab"), ["tab", "Create Account push button."])
# A second answer may come before the reader presents the busy line: the
# first submit above is where it must be heard.
said = step("Return: submit again", lambda: keys("Return"),
            ["return", "notification Username already taken.", "Failure."], settle=1.5)
never_twice("the answer", said)

# ---- Back to the menu, and the other form: a password changed.
said = step("Shift+Tab", lambda: keys("shift+Tab"), ["left shift", "Back push button."])
# Back leads to the launcher page; the menu again through its tile.
page = "Launcher page"
said = step("Return on Back", lambda: keys("Return"), ["return", "Welcome to Zelquin Ruzevu heading level 1."])
never_twice("the launcher page appears again", said)
for title, text, button in tiles[:3]:
    said = step("Tab", lambda: keys("Tab"), ["tab"] + entering(title, text, button))
page = "Account menu"
said = step("Return on Manage Account", lambda: keys("Return"), ["return", "Account Management heading level 1."])
said = step("Tab", lambda: keys("Tab"), ["tab"] + entering(*cards[0]))
said = step("Tab", lambda: keys("Tab"), ["tab"] + entering(*cards[1]))
page = "Change Password form"
said = step("Return on Change Password", lambda: keys("Return"), ["return", "Change Password heading level 1."])
never_twice("the form appears", said)
said = step("Tab", lambda: keys("Tab"), ["tab", "Username entry Your username."])
said = step("type the user name", lambda: type_text(USERNAME), echoed(USERNAME))
said = step("Tab", lambda: keys("Tab"), ["tab", "Show toggle button not pressed."])
said = step("Tab", lambda: keys("Tab"), ["tab", "Old Password password text."])
said = step("type the password", lambda: type_text(SECRET), ["\u2022"], settle=2)
bullets_only("type the old password", said)
said = step("Tab", lambda: keys("Tab"), ["New Password password text."])
said = step("type a new one", lambda: type_text(NEW_SECRET), ["\u2022"], settle=2)
bullets_only("type the new password", said)
said = step("Tab", lambda: keys("Tab"), ["Confirm New Password password text."])
said = step("type it again", lambda: type_text(NEW_SECRET), ["\u2022"], settle=2)
bullets_only("type the new password again", said)
said = step("Tab", lambda: keys("Tab"), ["Back push button."])
said = step("Tab", lambda: keys("Tab"), ["tab", "Change Password push button."])
said = step("Return: submit", lambda: keys("Return"),
            ["return", "notification Password changed.", "Success."],
            settle=1.5)
never_twice("the answer", said)

everything = speech.since(0)
for secret_part in (SECRET, SECRET[:4], SECRET[-5:], NEW_SECRET, NEW_SECRET[:4], NEW_SECRET[-5:]):
    never_said("the whole run", everything, secret_part)



# ---- A reader that stops answering never freezes the window: with Orca
# stopped, Shift+Tab still moves the focus ring on screen.
def screen_pixels():
    return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                          capture_output=True, timeout=30).stdout


page = "Orca stopped"
os.kill(orca.pid, signal.SIGSTOP)
before = screen_pixels()
keys("shift+Tab")
deadline = time.monotonic() + 5
moved = False
while not moved and time.monotonic() < deadline:
    moved = screen_pixels() != before
    time.sleep(0.1)
os.kill(orca.pid, signal.SIGCONT)
if not moved:
    fail("with Orca stopped, Shift+Tab did not move the focus ring within 5 s")

stop(orca, wid)
subprocess.run([X_CLOSE_WINDOW, wid])
try:
    status = launcher.wait(30)
except subprocess.TimeoutExpired:
    launcher.kill()
    status = "hung"
if status != 0:
    fail("the launcher ended with %s" % status)

if TRANSCRIPT:
    out = ["# What Orca says",
           "",
           "Written by the window test `window_orca` (tests/e2e/orca_test.py) from a live run: Orca 43",
           "started first, headless, its speech read from its debug log; the launcher in its real window;",
           "keys sent with xdotool as a player types them; the development account server behind the form.",
           "Each line is one utterance, in order, after the key or action in bold.",
           ""]
    pages = []
    for where, name, lines in transcript:
        if not pages or pages[-1][0] != where:
            pages.append((where, []))
        said = " \u00b7 ".join("\u201c%s\u201d" % line for line in lines) or "(nothing)"
        pages[-1][1].append("- **%s**: %s" % (name, said))
    for where, entries in pages:
        out += ["## " + where, ""] + entries + [""]
    with open(TRANSCRIPT + ".new", "w") as f:
        f.write("\n".join(out).rstrip() + "\n")
    os.replace(TRANSCRIPT + ".new", TRANSCRIPT)

if failures:
    sys.exit(1)
print("orca test passed")
