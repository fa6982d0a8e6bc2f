#!/usr/bin/env python3
"""Walks every control of the running program's windows through the accessibility bus and uses each one.

Run once with --use=action (every control through its accessible action, EditableText or Value
interface, as a screen reader does) and once with --use=click (the same controls with the mouse and the
keyboard, as a sighted user does), each on its own copy of the same settings. Every step writes what it
left behind (the stored settings, the opened addresses, the windows and menus on screen and the control's
own state) to a trace; the two traces must be equal step for step: then every action does what a click
does. A sheet or menu that a control opens is walked too, once per title.

Failures that one run finds on its own (a control without a name, one that offers no action of its kind,
one that cannot be reached, a popup on screen that the tree does not list) go to the trace's "failures".
"""

import argparse
import base64
import json
import os
import re
import subprocess
import time

import pyatspi

from atspi_steps import LIMIT_S, log, poll, program, shown_popup_windows

parser = argparse.ArgumentParser()
parser.add_argument("--use", choices=["action", "click"], required=True)
parser.add_argument("--settings", required=True, help="the program's settings file")
parser.add_argument("--defaults", required=True, help="the program's user defaults file")
parser.add_argument("--opened", required=True, help="where the fake opener writes what it opened")
parser.add_argument("--trace", required=True)
args = parser.parse_args()
USE_ACTIONS = args.use == "action"

failures = []
steps = []


def fail(message):
    log("FAILED:", message)
    failures.append(message)


def state(node, which):
    try:
        return node.getState().contains(which)
    except Exception:
        return False


def showing(node):
    return state(node, pyatspi.STATE_SHOWING)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def action_names(node):
    try:
        actions = node.queryAction()
        return [actions.getName(i) for i in range(actions.nActions)]
    except Exception:
        return []


def offers_action_of_kind(node, kind):
    offered = [name.lower() for name in action_names(node)]
    return any(want.lower() in offered for want in ACTIONS[kind])


def do_action(node, names):
    actions = node.queryAction()
    offered = [actions.getName(i) for i in range(actions.nActions)]
    for want in names:
        for i, name in enumerate(offered):
            if name.lower() == want.lower():
                actions.doAction(i)
                return True
    return False


# ---- kinds of controls

PUSH, CHECK, TOGGLE, MENU_BUTTON, COMBO, SLIDER, TEXT, ROW, ENTRY = (
    "push button", "check box", "toggle", "menu button", "combo box", "slider", "text field", "list row",
    "menu entry")
ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: PUSH,
    pyatspi.ROLE_CHECK_BOX: CHECK,
    pyatspi.ROLE_TOGGLE_BUTTON: TOGGLE,
    pyatspi.ROLE_RADIO_BUTTON: TOGGLE,
    pyatspi.ROLE_COMBO_BOX: COMBO,
    pyatspi.ROLE_SLIDER: SLIDER,
    pyatspi.ROLE_TEXT: TEXT,
    pyatspi.ROLE_ENTRY: TEXT,
    pyatspi.ROLE_LIST_ITEM: ROW,
    pyatspi.ROLE_TREE_ITEM: ROW,
    pyatspi.ROLE_MENU_ITEM: ENTRY,
    pyatspi.ROLE_CHECK_MENU_ITEM: ENTRY,
    pyatspi.ROLE_RADIO_MENU_ITEM: ENTRY,
}
for optional in ("ROLE_PUSH_BUTTON_MENU", "ROLE_BUTTON_MENU"):
    if hasattr(pyatspi, optional):
        ROLES[getattr(pyatspi, optional)] = MENU_BUTTON
# What a control of each kind must offer.
ACTIONS = {
    PUSH: ["Press"],
    CHECK: ["Toggle", "Press"],
    TOGGLE: ["Toggle", "Press"],
    MENU_BUTTON: ["ShowMenu", "Press"],
    COMBO: ["ShowMenu", "Press"],
    ROW: ["Press", "Toggle"],
    ENTRY: ["Press", "ShowMenu"],
}
# Rows whose action stands for a double click on the row, not a single click.
DOUBLE_CLICK_ROWS = {"Dock Items"}


def kind_of(node):
    try:
        role = node.getRole()
    except Exception:
        return None
    kind = ROLES.get(role)
    if kind == PUSH and "ShowMenu" in action_names(node):
        return MENU_BUTTON
    if kind == TEXT:
        # Read-only text is no field.
        if not state(node, pyatspi.STATE_EDITABLE):
            return None
    return kind


def label_of(node):
    """The name a screen reader reads: a combo box's name is its value here, so its label counts."""
    try:
        return read_label(node)
    except Exception:  # the control went away
        return ""


def read_label(node):
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        try:
            for relation in node.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    return relation.getTarget(0).name
        except Exception:
            pass
        return ""
    return node.name


# ---- the program's windows and popups

def top_levels():
    app = program()
    return [node for node in children(app) if node is not None and showing(node)]


def top_level_keys():
    return sorted("%s '%s'" % (role_name(node), node.name) for node in top_levels())


# The windows a control opens that belong to the settings window: sheets, alerts, menus and popovers. The
# Mini-Dock panels that the editing preview shows are windows of their own, not walked here.
OPENED_ROLES = (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU,
                pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)


def opened_by_control(key):
    window = window_named(key)
    return window is not None and window.getRole() in OPENED_ROLES


def is_file_chooser(window):
    """The desktop's file chooser: the platform's own controls, opened and closed but not walked."""
    return pyatspi.findDescendant(window, lambda n: n is not None and n.name == "Parent Directory") is not None


def menu_entries(node):
    entries = []
    for child in children(node):
        if child.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
                               pyatspi.ROLE_MENU):
            entries.append(child.name)
    return entries


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout


# ---- what a step leaves behind

# Each run has a home and a runtime folder of its own.
OWN_FOLDERS = [(os.environ.get(name, ""), word) for name, word in (("XDG_RUNTIME_DIR", "<runtime>"),
                                                                  ("HOME", "<home>"))]


def without_own_folders(text):
    for folder, word in OWN_FOLDERS:
        if folder:
            text = text.replace(folder, word)
    return text

UUID = re.compile(r"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")
DATE = re.compile(r"^\d{4}-\d{2}-\d{2}T")


def decoded_record(value):
    """A stored value that is a record written as base64 (the command history), else nothing."""
    if len(value) < 8 or not re.fullmatch(r"[A-Za-z0-9+/=]+", value):
        return None
    try:
        record = json.loads(base64.b64decode(value, validate=True).decode("utf-8"))
    except Exception:
        return None
    return record if isinstance(record, (dict, list)) else None


def normalised(text, names):
    """A stored file with fresh ids named by their order of appearance and dates left out."""
    try:
        return normalised_value(json.loads(text), names)
    except Exception:
        return text


def normalised_value(stored, names):
    def walk(value, key=""):
        if isinstance(value, dict):
            return {k: walk(item, k) for k, item in value.items()}
        if isinstance(value, list):
            return [walk(item) for item in value]
        if key == "date" or key.endswith("Date"):
            return "<date>"
        if isinstance(value, str):
            if DATE.match(value):
                return "<date>"
            record = decoded_record(value)
            if record is not None:
                return walk(record)
            value = without_own_folders(value)
            return UUID.sub(lambda m: names.setdefault(m.group(0).upper(), "<id%d>" % len(names)), value)
        return value
    return walk(stored)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def stored_files():
    return read(args.settings), read(args.defaults), read(args.opened)


def program_answers():
    """Waits for the program to answer a request: what reached it before (an action, a click) has been
    handled, however long a busy machine kept it from its event loop."""
    for node in children(program())[:1]:
        extents_of(node)


def settle_files():
    """Waits until the stored files hold still: the store writes its changes a moment after them."""
    program_answers()
    previous = stored_files()
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        # Longer than two of the store's save delays of 0.35 s (a name is committed after one, then saved
        # after another), so a change is written before the files count as still; counted from an answer
        # of the program, whose timers run late on a busy machine.
        time.sleep(0.9)
        program_answers()
        now = stored_files()
        if now == previous:
            return now
        previous = now
    return previous


def enabled_or_gone(node):
    return node is None or state(node, pyatspi.STATE_ENABLED)


def control_state(node):
    if node is None:
        return "gone"
    parts = [label_of(node)]
    for which, word in ((pyatspi.STATE_CHECKED, "checked"), (pyatspi.STATE_SELECTED, "selected"),
                        (pyatspi.STATE_EXPANDED, "expanded"), (pyatspi.STATE_ENABLED, "enabled")):
        if state(node, which):
            parts.append(word)
    # A combo box's accessible name is the entry it shows.
    if role_name(node) == "combo box":
        parts.append("shows=%s" % node.name)
    try:
        parts.append("value=%s" % node.queryValue().currentValue)
    except Exception:
        pass
    try:
        if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            parts.append("text=%s" % without_own_folders(node.queryText().getText(0, -1)))
    except Exception:
        pass
    return " ".join(parts)


# User defaults left out of the comparison. The day the backups were last thinned is written by the store's
# backup timer two seconds after the first change of the day, a moment no step waits for; no control
# writes it. The other keys repeat the newest entry of the AppleScript command history, compared itself.
UNCOMPARED_DEFAULTS = ("LumarelLastBackupPruneDay", "Lumarel.LastAppleScriptCommand", "Lumarel.LastAppleScriptDate",
                       "Lumarel.LastAppleScriptResult", "Lumarel.LastAppleScriptSuccess",
                       "Lumarel.PendingAppleScriptHistoryID")
COMMAND_HISTORY = "Lumarel.AppleScriptHistory"
# The history records every scripting call that reaches the program on its session bus, whoever sends it.
# A ping only asks whether the program answers, changes nothing and is sent by no control: its entries are
# not the walk's doing.
NOT_BY_CONTROLS = ("ping",)


def compared_defaults(text, names):
    try:
        defaults = json.loads(text)
    except Exception:
        return text
    if isinstance(defaults, dict):
        for name in UNCOMPARED_DEFAULTS:
            defaults.pop(name, None)
        history = defaults.get(COMMAND_HISTORY)
        entries = decoded_record(history) if isinstance(history, str) else history
        if isinstance(entries, list):
            defaults[COMMAND_HISTORY] = [entry for entry in entries if not isinstance(entry, dict)
                                         or entry.get("command") not in NOT_BY_CONTROLS]
    return normalised_value(defaults, names)


def snapshot(find_control):
    settings, defaults, opened = settle_files()
    names = {}
    windows = []
    for node in top_levels():
        # The Mini-Dock panels of the editing preview come and go with their own animation.
        if node.getRole() == pyatspi.ROLE_FILLER and "Lumarel" not in node.name:
            continue
        entry = "%s '%s'" % (role_name(node), node.name)
        entries = menu_entries(node)
        if entries:
            entry += " [" + ", ".join(entries) + "]"
        windows.append(entry)
    return {
        "settings": normalised(settings, names),
        "defaults": compared_defaults(defaults, names),
        "opened": opened.splitlines(),
        "windows": sorted(windows),
        "control": control_state(find_control()),
    }


# ---- finding controls again

def controls_in(root):
    """The controls of kinds we know under `root`, in reading order, as (kind, node)."""
    found = []

    def visit(node, depth):
        if node is None or depth > 40 or not showing(node):
            return
        kind = kind_of(node)
        if kind:
            found.append((kind, node))
        # A combo box's popup list and a control's own parts are the control's business.
        if kind in (COMBO, TEXT, SLIDER):
            return
        for child in children(node):
            visit(child, depth + 1)

    visit(root, 0)
    return found


def describe(kind, node, seen):
    key = "%s '%s'" % (kind, label_of(node))
    seen[key] = seen.get(key, 0) + 1
    return key if seen[key] == 1 else "%s #%d" % (key, seen[key])


def window_named(key):
    for node in top_levels():
        if "%s '%s'" % (role_name(node), node.name) == key:
            return node
    return None


def still_there(node, kind, name):
    """Whether a node found earlier is still that control: the tree keeps a control's node while it lives."""
    try:
        return node is not None and showing(node) and kind_of(node) == kind and label_of(node) == name
    except Exception:
        return False


def find_control(window_key, control_key, kind=None, ordinal=None, known=None, name=None):
    """The control by its kind and name; one whose name changed (a menu button named after its value) by
    its place among the controls of its kind."""
    if known is not None and still_there(known, kind, name):
        return known
    window = window_named(window_key)
    if window is None:
        return None
    seen = {}
    of_kind = []
    for found_kind, node in controls_in(window):
        if describe(found_kind, node, seen) == control_key:
            return node
        if found_kind == kind:
            of_kind.append(node)
    if ordinal is not None and ordinal < len(of_kind):
        return of_kind[ordinal]
    return None


# ---- using a control

def center(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        return None
    return extents.x + extents.width // 2, extents.y + extents.height // 2


NEUTRAL_POINT = ("640", "2")


def ancestors(node):
    try:
        parent = node.parent
        while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
            yield parent
            parent = parent.parent
    except Exception:  # the tree changed under us
        return


def extents_of(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:
        return None


def inside(point, rect):
    return rect[0] <= point[0] < rect[0] + rect[2] and rect[1] <= point[1] < rect[1] + rect[3]


def clipping_ancestor(node, point):
    """The nearest enclosing area that does not show `point`: a scrolled view that hides the control."""
    for parent in ancestors(node):
        rect = extents_of(parent)
        if rect and rect[2] > 0 and rect[3] > 0 and not inside(point, rect):
            return parent
    return None


def vertical_scroll_bar(area):
    """The shown vertical scroll bar of a scrolled view (its own child or in a frame of its own)."""
    for parent in ancestors(area):
        for child in children(parent):
            for candidate in [child] + children(child):
                if candidate.getRole() == pyatspi.ROLE_SCROLL_BAR and showing(candidate):
                    rect = extents_of(candidate)
                    if rect and rect[3] > rect[2] > 0:
                        return candidate
    return None


def scroll_into_view(node):
    """Scrolls with the mouse wheel over the scroll bar, as a sighted user does, until the control's middle
    is in view; false when it cannot be."""
    for _ in range(60):
        point = center(node)
        if point is None:
            return False
        area = clipping_ancestor(node, point)
        if area is None:
            return True
        bar = vertical_scroll_bar(area)
        if bar is None:
            return False
        area_rect = extents_of(area)
        down = point[1] >= area_rect[1] + area_rect[3]
        bar_point = center(bar)
        xdotool("mousemove", str(bar_point[0]), str(bar_point[1]), "click", "5" if down else "4")
        if not poll(lambda: center(node) != point):
            return False
    return False


def click(node, double=False, leave=True):
    if not scroll_into_view(node):
        return False
    point = center(node)
    if double:
        # A row's title line, which a double click renames.
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        point = (point[0], extents.y + extents.height * 3 // 10)
    xdotool("mousemove", str(point[0]), str(point[1]), "click", "--repeat", "2" if double else "1",
            "--delay", "80", "1")
    # Away from the control and from the screen edges that reveal Mini-Docks, so no hover lingers.
    if leave:
        xdotool("mousemove", *NEUTRAL_POINT)
    return True


def choose_entry(node):
    """Clicks a menu entry. The pointer stays on an entry whose submenu opened, as a user's does (moving
    away closes it); otherwise it leaves once the menu has done what the entry does."""
    before = top_level_keys()
    enabled = state(node, pyatspi.STATE_ENABLED)
    if not click(node, leave=False):
        return False
    # An enabled entry closes its menu or opens a submenu or a window.
    if enabled:
        poll(lambda: top_level_keys() != before)
    if not [k for k in top_level_keys() if k not in before and window_named(k) is not None
            and window_named(k).getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)]:
        xdotool("mousemove", *NEUTRAL_POINT)
    return True


def key(*keys):
    xdotool("key", "--delay", "60", *keys)


def new_text(current):
    try:
        return str(int(current.strip()) + 1)
    except ValueError:
        pass
    try:
        return "%g" % (float(current.strip()) + 1)
    except ValueError:
        return (current + " 2") if current else "Walker 1"


def use(kind, node, window_key, container):
    """Uses the control the way this run uses controls; false when it cannot be used that way."""
    if kind == SLIDER:
        value = node.queryValue()
        up = value.currentValue < value.maximumValue
        if USE_ACTIONS:
            step = value.minimumIncrement or 1
            value.currentValue = value.currentValue + (step if up else -step)
            return True
        node.queryComponent().grabFocus()
        key("Right" if up else "Left")
        return True
    if kind == TEXT:
        text = new_text(node.queryText().getText(0, -1))
        if USE_ACTIONS:
            return node.queryEditableText().setTextContents(text)
        if not click(node):
            return False
        key("ctrl+a")
        xdotool("type", "--delay", "40", text)
        # Tab ends editing a line; in a text of many lines it would be typed.
        if not state(node, pyatspi.STATE_MULTI_LINE):
            key("Tab")
        return True
    if kind == COMBO:
        # Opens the list, chooses the next entry with the keyboard, as both kinds of user do.
        if USE_ACTIONS:
            if not do_action(node, ACTIONS[COMBO]):
                return False
        elif not click(node):
            return False
        if not poll(lambda: shown_popup_windows()):
            return False
        key("Down", "Return")
        return True
    if USE_ACTIONS:
        return do_action(node, ACTIONS[kind])
    if kind == ENTRY:
        return choose_entry(node)
    return click(node, double=kind == ROW and container in DOUBLE_CLICK_ROWS)


def row_container(node):
    try:
        return node.parent.name
    except Exception:
        return ""


# ---- the walk

STARTED = time.monotonic()
# The program's start on a busy machine, within the test's own limit on it.
START_LIMIT_S = 120
walked_windows = set()
ENDING_NAMES = ("Quit Lumarel",)
# Controls that change which Mini-Dock the rest of the window shows: used last, so that the editor and its
# sheets are walked on a Mini-Dock that holds items.
LAST_NAMES = ("Add Mini-Dock", "Duplicate Selected", "Delete Selected")


def check_popups_listed(where):
    """Every popup that X shows must be in the tree, where a screen reader finds its entries."""
    listed = [extents_of(node) for node in top_levels()]
    for place in shown_popup_windows():
        if place not in listed:
            fail("%s: a popup at %s is on screen but not in the accessibility tree" % (where, place))


def close_new_windows(before, popups_before, where):
    """Closes what the step opened, newest first, with Escape as a user does, and waits until X has taken
    the step's popups off the screen: the program counts a popup closed before X has, and until X has, the
    popup's hold on the pointer takes the next click."""
    def still_open():
        return [k for k in top_level_keys() if k not in before and opened_by_control(k)]
    for _ in range(4):
        opened = still_open()
        if not opened:
            break
        key("Escape")
        # A second Escape before the first has closed its window would close the one below it.
        poll(lambda: len(still_open()) < len(opened))
    else:
        fail("%s: could not close %s" % (where, still_open()))
    poll(lambda: set(shown_popup_windows()) <= popups_before)


def walk_window(window_key, reopen, depth):
    walked_windows.add(window_key.split(" [")[0])
    window = window_named(window_key)
    if window is None:
        fail("window %s not found" % window_key)
        return
    if is_file_chooser(window):
        log("window %s: the file chooser" % window_key)
        return
    seen = {}
    counts = {}
    planned = []
    for kind, node in controls_in(window):
        planned.append((kind, describe(kind, node, seen), counts.get(kind, 0), row_container(node), node,
                        label_of(node)))
        counts[kind] = counts.get(kind, 0) + 1
    planned.sort(key=lambda entry: entry[5] in LAST_NAMES)
    log("window %s: %d controls" % (window_key, len(planned)))
    for kind, control_key, ordinal, container, known, name in planned:
        where = "%s / %s" % (window_key, control_key)
        if any(ending in control_key for ending in ENDING_NAMES):
            continue
        node = find_control(window_key, control_key, kind, ordinal, known, name)
        if node is None and reopen and window_named(window_key) is None:
            reopen()
            node = find_control(window_key, control_key, kind, ordinal)
        if node is None:
            steps.append({"step": where, "after": "gone"})
            continue
        # A call the program did not answer in time reads as no name or no actions: each is waited for.
        if not poll(lambda: label_of(node).strip()):
            fail("%s has no name" % where)
        if kind in ACTIONS and not poll(lambda: offers_action_of_kind(node, kind)):
            fail("%s offers none of the actions %s, only %s" % (where, ACTIONS[kind], action_names(node)))
            continue
        if kind == TEXT:
            try:
                node.queryEditableText()
            except NotImplementedError:
                fail("%s has no editable text" % where)
                continue
        if kind == SLIDER:
            try:
                node.queryValue()
            except NotImplementedError:
                fail("%s has no value" % where)
                continue
        if not USE_ACTIONS and not poll(lambda: center(node)):
            fail("%s cannot be reached: it has no place on screen" % where)
            continue
        before = top_level_keys()
        popups_before = set(shown_popup_windows())
        was_enabled = state(node, pyatspi.STATE_ENABLED)
        try:
            used = use(kind, node, window_key, container)
        except Exception as error:  # no answer: the control ran a nested event loop, or crashed
            fail("%s did not answer: %s" % (where, error))
            close_new_windows(before, popups_before, where)
            continue
        if not used:
            fail("%s could not be used" % where)
            continue
        if kind == MENU_BUTTON and was_enabled:
            # A menu button always opens its menu; a click reaches the program through X, after this
            # walk's own calls, so the menu is waited for before the step is read.
            poll(lambda: [k for k in top_level_keys() if k not in before and opened_by_control(k)])
        found_again = lambda: find_control(window_key, control_key, kind, ordinal, node, label_of(node))
        if was_enabled:
            # A control that turns itself off while the work it started runs (a compile in a helper process)
            # turns on again when that work ends, however late on a busy machine; one that stays off (a
            # delete that leaves nothing selected) is read as it is after the limit.
            poll(lambda: enabled_or_gone(found_again()))
        after = snapshot(found_again)
        # The controls that open popups: buttons, menu buttons and the rows' painted buttons.
        if USE_ACTIONS and kind in (PUSH, MENU_BUTTON):
            check_popups_listed(where)
        # When the step ended, for the run's figures; not compared.
        steps.append({"step": where, "after": after, "at": round(time.monotonic() - STARTED, 1)})
        log("used", where)
        # A sheet, window or menu the control opened is walked once, then closed.
        for opened in [k for k in top_level_keys() if k not in before and opened_by_control(k)]:
            if opened.split(" [")[0] in walked_windows or depth >= 3:
                continue
            opener = (window_key, control_key, kind, ordinal, container)

            def reopen_opened(opener=opener, opened=opened):
                node = find_control(*opener[:4])
                if node is not None and window_named(opened) is None:
                    use(opener[2], node, opener[0], opener[4])
                    poll(lambda: window_named(opened))

            walk_window(opened, reopen_opened, depth + 1)
        close_new_windows(before, popups_before, where)


def main():
    app = poll(program, START_LIMIT_S)
    if app is None:
        fail("the program is not on the accessibility bus")
        return
    settings_window = poll(lambda: [k for k in top_level_keys() if "Lumarel" in k], START_LIMIT_S)
    if not settings_window:
        fail("no settings window: %s" % top_level_keys())
        return
    xdotool("mousemove", *NEUTRAL_POINT)
    walk_window(settings_window[0], None, 0)


try:
    main()
finally:
    with open(args.trace, "w", encoding="utf-8") as f:
        json.dump({"steps": steps, "failures": failures}, f, indent=1, ensure_ascii=False)
