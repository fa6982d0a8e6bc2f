"""The steps the end-to-end drivers take through the accessibility bus, as a screen reader user would:
find a control of the program by its accessible name, invoke the action it offers, press keys."""

import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi

LIMIT_S = 30

# How long a call to the program waits for its answer, and at the program's start. The library's own
# 0.8 s gives up on a program that a busy machine keeps from its event loop, and a call that gave up
# reads as an empty name, a defunct state or no children, not as an error.
Atspi.set_timeout(LIMIT_S * 1000, 2 * LIMIT_S * 1000)


def log(*parts):
    print(*parts, flush=True)


def fail(message):
    log("FAILED:", message)
    sys.exit(1)


def poll(find, limit=LIMIT_S):
    """Polls until `find` gives something, else gives None; a bound on a hang, not a measurement."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            found = find()
            if found:
                return found
        except Exception:  # the tree changes under us while windows open and close
            pass
        time.sleep(0.1)
    return None


def wait_for(find, what, limit=LIMIT_S):
    """Polls until `find` gives something; fails the run when it never does."""
    found = poll(find, limit)
    if not found:
        fail("not found: " + what)
    return found


def program():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name.lower() == "lumarel":
            return application
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(name, roles=None, prefix=False, root=None, suffix=False):
    def matches(node):
        try:
            if node is None:
                return False
            if prefix:
                named = node.name.startswith(name)
            elif suffix:
                named = node.name.endswith(name)
            else:
                named = node.name == name
            return named and (roles is None or node.getRole() in roles) and showing(node)
        except Exception:
            return False

    return pyatspi.findDescendant(root or program(), matches, breadth_first=True)


def key(keysym):
    """A key press through the accessibility bus, as a screen reader's keyboard commands send it."""
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


PROGRAM_WINDOW = re.compile(r'^\s*(0x[0-9a-f]+) .*\("lumarel" "Lumarel"\)', re.MULTILINE)


GEOMETRY = re.compile(r"Absolute upper-left X:\s*(-?\d+).*Absolute upper-left Y:\s*(-?\d+).*Width:\s*(\d+)"
                      r".*Height:\s*(\d+)", re.DOTALL)


def shown_popup_windows():
    """The places (x, y, width, height) of the program's popup windows (menus, popovers, lists) that X shows
    now: shown windows that the window manager does not manage. Qt marks them all as normal windows, so
    their type cannot tell."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    popups = []
    for window in PROGRAM_WINDOW.findall(listing):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        place = GEOMETRY.search(info)
        if "IsViewable" in info and "Override Redirect State: yes" in info and place:
            popups.append(tuple(int(number) for number in place.groups()))
    return popups


def wait_for_popup(what, before=()):
    """Waits until X shows a popup of the program that was not there before: a menu takes the keyboard
    only once it is mapped, which a busy machine can put off for seconds."""
    before = set(before)
    wait_for(lambda: [place for place in shown_popup_windows() if place not in before], what)


# Menus are used with the keyboard, as a screen reader user uses them.
ESCAPE, DOWN, RETURN = 0xFF1B, 0xFF54, 0xFF0D


def act(node, action):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for i, name in enumerate(names):
        if name.lower() == action.lower():
            actions.doAction(i)
            return
    fail("%s offers no %s action, only %s" % (node.name, action, names))


def text_of(node):
    return node.queryText().getText(0, -1)
