#!/usr/bin/python3
# The launcher read and driven as a screen reader does, through pyatspi (the
# client library of the Orca screen reader) on this session's accessibility
# bus. Started by screen_reader_test.sh inside dbus-run-session; it starts the
# launcher itself, so that both share the bus. Writes the tree a reader meets
# on each page to $TREE_TRANSCRIPT when that names a file (what Orca says of
# it is the Orca test's transcript).
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

LAUNCHER = os.environ["LAUNCHER"]
X_CLOSE_WINDOW = os.environ["X_CLOSE_WINDOW"]
SYNC_LOG = os.environ["SYNC_LOG"]
TRANSCRIPT = os.environ.get("TREE_TRANSCRIPT", "")
SECRET = "s3cret-Pass9"
USERNAME = "Reader One"
TITLE = "Zelquin Launcher"

failures = []
events = []  # (type, source name, source role, detail1, any_data as text); cleared between steps
all_events = []  # the same, never cleared


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def pump(seconds=0.0, until=None):
    """Dispatches the bus's events for up to `seconds`, or until `until()` holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if until and until():
            return True
        if time.monotonic() >= deadline:
            return until() if until else True
        time.sleep(0.02)


def on_event(event):
    try:
        name = event.source.name if event.source else ""
        role = event.source.getRoleName() if event.source else ""
    except Exception:
        name, role = "", ""
    data = event.any_data
    try:
        if isinstance(data, pyatspi.Accessible):
            data = "%s:%s" % (data.getRoleName(), data.name)
    except Exception:
        data = "(gone)"
    events.append((event.type, name, role, event.detail1, str(data)))
    all_events.append(events[-1])


pyatspi.Registry.registerEventListener(
    on_event, "object:state-changed", "object:text-changed", "object:children-changed",
    "object:property-change", "object:announcement")


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == TITLE:
            return app
    return None


def window_of(app):
    return app[0] if app is not None and app.childCount > 0 else None


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def find(window, role, name):
    # An object can go away while the tree is walked (the page changes): the
    # walk is then simply made again.
    for _ in range(20):
        try:
            for node, _ in walk(window):
                if node.getRole() == role and node.name == name:
                    return node
            return None
        except GLib.GError:
            pump(0.1)
    return None


def wait_for(window, role, name, seconds=10):
    found = []
    pump(seconds, lambda: found.append(find(window, role, name)) or found[-1] is not None)
    return found[-1] if found else None


def states(node):
    s = node.getState()
    words = []
    for state, word in ((pyatspi.STATE_ENABLED, "enabled"), (pyatspi.STATE_FOCUSABLE, "focusable"),
                        (pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_CHECKED, "checked"),
                        (pyatspi.STATE_EDITABLE, "editable"), (pyatspi.STATE_BUSY, "busy")):
        if s.contains(state):
            words.append(word)
    return words


def attributes(node):
    return dict(a.split(":", 1) for a in node.getAttributes())


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def reader_line(node, depth):
    """One line of what a reader meets: role, name, then what else it says."""
    role = node.getRoleName()
    parts = ["%s **%s**" % (role, node.name)]
    if node.description:
        parts.append("— " + node.description)
    attrs = attributes(node)
    if "placeholder-text" in attrs:
        parts.append("(placeholder: %s)" % attrs["placeholder-text"])
    if node.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT):
        parts.append("text: \"%s\"" % text_of(node))
    if attrs.get("live") == "polite":
        parts.append("(polite live region)")
    s = states(node)
    if node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON) and "enabled" not in s:
        parts.append("[unavailable]")
    shown = [w for w in s if w in ("focused", "checked", "busy")]
    if shown:
        parts.append("[" + ", ".join(shown) + "]")
    return "  " * depth + "- " + " ".join(parts)


transcript = []


def transcribe(window, page, note=""):
    transcript.append("## " + page + "\n")
    if note:
        transcript.append(note + "\n")
    for node, depth in walk(window):
        if node is window:
            continue
        transcript.append(reader_line(node, depth - 1))
    transcript.append("")


def check_page(window, page, expected):
    """The page's nodes in reading order as (role, name) pairs; each one
    showing, its extents inside the window's."""
    got = [(n.getRole(), n.name) for n, d in walk(window) if n is not window]
    check(got == expected, "%s: read as %s, expected %s" % (page, got, expected))
    wx, wy, ww, wh = extents(window)
    for node, _ in walk(window):
        if node is window:
            continue
        x, y, w, h = extents(node)
        check(w > 0 and h > 0 and x >= wx and y >= wy and x + w <= wx + ww and y + h <= wy + wh,
              "%s: %s \"%s\" at %s lies outside the window %s" %
              (page, node.getRoleName(), node.name, (x, y, w, h), (wx, wy, ww, wh)))
        check(node.getState().contains(pyatspi.STATE_SHOWING), "%s: %s not showing" % (page, node.name))


def wait_for_page(window, heading, seconds=10):
    return check(wait_for(window, pyatspi.ROLE_HEADING, heading, seconds) is not None,
                 "the page \"%s\" was not reached" % heading)


def click(window, role, name):
    node = find(window, role, name)
    if not check(node is not None, "no %s \"%s\" to click" % (role, name)):
        return
    action = node.queryAction()
    check(action.nActions == 1 and action.getName(0) == "click",
          "%s offers %s" % (name, [action.getName(i) for i in range(action.nActions)]))
    action.doAction(0)


def window_thread(pid):
    """Context switches and CPU ticks of the launcher's window thread (its main thread)."""
    with open("/proc/%d/task/%d/status" % (pid, pid)) as f:
        switches = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
    with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return switches, int(fields[11]) + int(fields[12])


def process_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def x_window_geometry():
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                         capture_output=True, text=True).stdout.split()
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid[0]],
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return wid[0], (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def sync_starts():
    return sum(1 for _ in open(SYNC_LOG)) if os.path.exists(SYNC_LOG) else 0


def close(launcher, wid):
    subprocess.run([X_CLOSE_WINDOW, wid])
    try:
        status = launcher.wait(30)
    except subprocess.TimeoutExpired:
        launcher.kill()
        status = "hung"
    check(status == 0, "the launcher ended with %s" % status)


# This client says it reads, as an assistive tool does (a screen reader sets
# ScreenReaderEnabled instead): the launcher joins the accessibility bus only
# once one of them is set.
Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
    "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
    GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
    None, Gio.DBusCallFlags.NONE, 10000, None)

# ---- NO_AT_BRIDGE=1: the launcher runs as before and never joins the bus.
env = dict(os.environ, NO_AT_BRIDGE="1")
quiet = subprocess.Popen([LAUNCHER], env=env, stderr=subprocess.PIPE)
deadline = time.monotonic() + 60
wid = None
while time.monotonic() < deadline and wid is None:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                           capture_output=True, text=True).stdout.split()
    wid = found[0] if found else None
    time.sleep(0.2)
check(wid is not None, "NO_AT_BRIDGE=1: no launcher window")
pump(2)
check(application() is None, "NO_AT_BRIDGE=1: the launcher joined the accessibility bus")
if wid:
    close(quiet, wid)

# ---- The launcher page.
launcher = subprocess.Popen([LAUNCHER], stderr=open(os.environ["LAUNCHER_ERR"], "w"))
window = None
pump(60, lambda: (window_of(application()) is not None and
                  find(window_of(application()), pyatspi.ROLE_PUSH_BUTTON, "Open Qorra2") is not None))
app = application()
window = window_of(app)
if window is None:
    print("FAIL: the launcher never appeared on the accessibility bus", file=sys.stderr)
    launcher.kill()
    sys.exit(1)
check(window.getRole() == pyatspi.ROLE_FRAME and window.name == TITLE,
      "the window is %s \"%s\"" % (window.getRoleName(), window.name))
wid, geometry = x_window_geometry()
check(extents(window) == geometry, "the window's extents %s, on screen it is at %s" % (extents(window), geometry))

R = pyatspi
check_page(window, "launcher", [
    (R.ROLE_HEADING, "Welcome to Zelquin Ruzevu"),
    (R.ROLE_PANEL, "Login with Handheld"), (R.ROLE_LABEL, "Original experience"),
    (R.ROLE_PUSH_BUTTON, "Launch Zelquin Sync"),
    (R.ROLE_PANEL, "Login without Handheld"), (R.ROLE_LABEL, "For those who don't own a handheld"),
    (R.ROLE_PUSH_BUTTON, "Launch ActiveWorlds"),
    (R.ROLE_PANEL, "Account Management"), (R.ROLE_LABEL, "Create account or change password"),
    (R.ROLE_PUSH_BUTTON, "Manage Account"),
    (R.ROLE_PANEL, "Emulate Handheld"), (R.ROLE_LABEL, "Zelquin handhelds in your web browser"),
    (R.ROLE_PUSH_BUTTON, "Open Qorra2")])
tile = find(window, R.ROLE_PANEL, "Login without Handheld")
check(tile.description == "For those who don't own a handheld", "tile description: %r" % tile.description)
for node, _ in walk(window):
    if node.getRole() == R.ROLE_PUSH_BUTTON:
        check(states(node)[:2] == ["enabled", "focusable"], "%s: states %s" % (node.name, states(node)))
transcribe(window, "Launcher page")

# ---- 200 questions, and the window thread never wakes; idle costs nothing.
pump(1.5)
before = window_thread(launcher.pid)
ticks_before = process_ticks(launcher.pid)
questions = 0
while questions < 200:
    for node, _ in walk(window):
        node.name
        node.getState()
        extents(node)
        questions += 3
check(questions >= 200, "only %d questions" % questions)
after = window_thread(launcher.pid)
check(after == before, "the readers' questions woke the window thread: %s -> %s" % (before, after))
print("%d questions: window thread (context switches, CPU ticks) %s -> %s" % (questions, before, after))
pump(1)
idle_before = process_ticks(launcher.pid)
time.sleep(3)
idle_after = process_ticks(launcher.pid)
print("idle 3 s with a reader attached: %d CPU ticks" % (idle_after - idle_before))
check(idle_after - idle_before <= 1,
      "idle with a reader attached used %d CPU ticks in 3 s" % (idle_after - idle_before))

# ---- The click action on a tile starts its program once.
click(window, R.ROLE_PUSH_BUTTON, "Launch Zelquin Sync")
pump(10, lambda: sync_starts() >= 1)
pump(1.5)
check(sync_starts() == 1, "one click started Zelquin Sync %d times" % sync_starts())

# ---- The menu and a form, reached by actions alone.
click(window, R.ROLE_PUSH_BUTTON, "Manage Account")
wait_for_page(window, "Account Management")
pump(0.5)
check(any(e[0].startswith("object:announcement") and e[1] == TITLE and "Account Management" in e[4]
          for e in events), "the page change was not announced")
check_page(window, "account menu", [
    (R.ROLE_HEADING, "Account Management"),
    (R.ROLE_LABEL, "Create an account or change your password"),
    (R.ROLE_PANEL, "Create Account"), (R.ROLE_LABEL, "Join Zelquin Ruzevu with a new account"),
    (R.ROLE_PUSH_BUTTON, "Create Account"),
    (R.ROLE_PANEL, "Change Password"), (R.ROLE_LABEL, "Keep your account secure by updating your password"),
    (R.ROLE_PUSH_BUTTON, "Change Password"),
    (R.ROLE_PUSH_BUTTON, "Back")])
transcribe(window, "Account menu")

click(window, R.ROLE_PUSH_BUTTON, "Create Account")
wait_for_page(window, "Create Account")
pump(0.5)
check_page(window, "create account", [
    (R.ROLE_HEADING, "Create Account"), (R.ROLE_LABEL, "Join Zelquin Ruzevu to start playing!"),
    (R.ROLE_ENTRY, "Username"), (R.ROLE_TOGGLE_BUTTON, "Show"),
    (R.ROLE_PASSWORD_TEXT, "Password"), (R.ROLE_PASSWORD_TEXT, "Confirm Password"),
    (R.ROLE_PUSH_BUTTON, "Back"), (R.ROLE_PUSH_BUTTON, "Create Account")])
username = find(window, R.ROLE_ENTRY, "Username")
check(attributes(username).get("placeholder-text") == "4\u201315 letters, numbers, spaces",
      "the Username field's placeholder: %s" % attributes(username))
submit = find(window, R.ROLE_PUSH_BUTTON, "Create Account")
check("enabled" not in states(submit), "submit is enabled on an empty form")
transcribe(window, "Create Account form (empty)")

# ---- Tab moves are told as focus changes.
events.clear()
for _ in range(3):
    subprocess.run(["xdotool", "key", "Tab"])
    pump(0.4)
pump(1)
focused = [e[1] for e in events if e[0] == "object:state-changed:focused" and e[3] == 1]
check(focused == ["Username", "Show", "Password"], "Tab moves told as focus on %s" % focused)

# ---- Fields set through the editable text interface; submit follows.
events.clear()
username.queryEditableText().setTextContents(USERNAME)
pump(5, lambda: text_of(username) == USERNAME)
check(text_of(username) == USERNAME, "the Username field holds %r" % text_of(username))
password = find(window, R.ROLE_PASSWORD_TEXT, "Password")
confirm = find(window, R.ROLE_PASSWORD_TEXT, "Confirm Password")
password.queryEditableText().setTextContents(SECRET)
pump(5, lambda: password.queryText().characterCount == len(SECRET))
check("enabled" not in states(submit), "submit is enabled before the password is confirmed")
confirm.queryEditableText().setTextContents(SECRET)
pump(5, lambda: "enabled" in states(submit))
check("enabled" in states(submit), "submit is not enabled on a filled form")
# A method's answer is read at once; events wait for the loop: let them in.
enabled_told = lambda: any(e[0] == "object:state-changed:enabled" and e[1] == "Create Account"
                           and e[3] == 1 for e in events)
pump(3, enabled_told)
check(any(e[0] == "object:state-changed:enabled" and e[1] == "Create Account" and e[3] == 1
          for e in events), "no event told that submit became enabled")
check(password.queryText().getText(0, -1) == "\u2022" * len(SECRET),
      "the password field reads %r" % password.queryText().getText(0, -1))
transcribe(window, "Create Account form (filled)",
           "The username set to \"%s\" and both password fields set through the editable text "
           "interface; the password fields give out bullets only." % USERNAME)

# ---- Submit against the development server: the answer is announced with its outcome.
def announced(outcome_words):
    found = [e for e in events if e[0].startswith("object:announcement") and e[2] == "notification"]
    return found[-1] if found else None

events.clear()
click(window, R.ROLE_PUSH_BUTTON, "Create Account")
pump(20, lambda: announced(None) is not None)
answer = announced(None)
status = None
if check(answer is not None, "no announcement of the server's answer"):
    status = next((n for n, _ in walk(window) if n.getRole() == R.ROLE_NOTIFICATION
                   and n.description), None)
    check(status is not None and status.description == "Success",
          "the answer %r is told as %r" % (answer[4], status.description if status else None))
    check(attributes(status).get("live") == "polite", "the status line is not a polite live region")
    shown = [e for e in events if e[0] == "object:state-changed:showing" and e[2] == "notification"
             and e[3] == 1]
    check([e[1] for e in shown][-1:] == [answer[4]],
          "the answer was not shown as a notification: %s" % shown)
    check(text_of(status) == answer[4], "status text %r, announced %r" % (text_of(status), answer[4]))
    transcribe(window, "Create Account form (account created)",
               "Announced: \"%s\"" % answer[4])

events.clear()
click(window, R.ROLE_PUSH_BUTTON, "Create Account")
pump(20, lambda: announced(None) is not None)
answer = announced(None)
if check(answer is not None, "no announcement of the second answer"):
    status = next((n for n, _ in walk(window) if n.getRole() == R.ROLE_NOTIFICATION
                   and n.description), None)
    check(status is not None and status.description == "Failure",
          "the answer %r is told as %r" % (answer[4], status.description if status else None))
    transcribe(window, "Create Account form (name taken)", "Announced: \"%s\"" % answer[4])

# ---- The toggle, and the password still absent.
toggle = find(window, R.ROLE_TOGGLE_BUTTON, "Show")
click(window, R.ROLE_TOGGLE_BUTTON, "Show")
hide = wait_for(window, R.ROLE_TOGGLE_BUTTON, "Hide")
check(hide is not None and "checked" in states(hide), "the toggle does not read as pressed \"Hide\"")
everything = []
for node, _ in walk(window):
    everything += [node.name, node.description, str(text_of(node)), str(node.getAttributes())]
check(not any(SECRET in s for s in everything), "the password is in the tree")
check(len(all_events) > 50 and not any(SECRET in str(e) for e in all_events),
      "the password is in an event (or too few events were heard: %d)" % len(all_events))
check(any(e[0].startswith("object:text-changed:insert") and e[1] == "Password"
          and e[4] == "\u2022" * len(SECRET) for e in all_events),
      "the password field's text change was not told as bullets")

# ---- Back to the launcher page through Back.
click(window, R.ROLE_PUSH_BUTTON, "Back")
wait_for_page(window, "Welcome to Zelquin Ruzevu")

close(launcher, wid)

if TRANSCRIPT:
    os.makedirs(os.path.dirname(TRANSCRIPT), exist_ok=True)
    header = ("# What a screen reader meets\n\n"
              "Written by the window test `window_screen_reader` (tests/e2e/screen_reader_test.py) from the\n"
              "live accessibility tree, read through AT-SPI as the Orca screen reader reads it: each page's\n"
              "objects in reading order (role, **name**, then description, placeholder, text and states).\n"
              "Pictures are not read.\n\n")
    with open(TRANSCRIPT + ".new", "w") as f:
        f.write(header + "\n".join(transcript))
    os.replace(TRANSCRIPT + ".new", TRANSCRIPT)

if failures:
    sys.exit(1)
print("screen reader test passed")
