#!/usr/bin/env python3
"""Chooses a script bundle in the program's open panels through the accessibility bus, as a screen
reader user would: the "Locate AppleScript" panel of an item whose script has moved (its message read
from the dialog), then the AppleScript editor's "Import Script…". Arguments: the bundle's path, the
bundle's source text, the Locate panel's message."""

import sys

import pyatspi

from atspi_steps import (DOWN, RETURN, act, find, key, log, program, shown_popup_windows, text_of, wait_for,
                         wait_for_popup)

BUTTON = [pyatspi.ROLE_PUSH_BUTTON]
# Decompiling a bundle and saving the item take longer on a busy machine.
SLOW_S = 60

bundle, source, message = sys.argv[1], sys.argv[2], sys.argv[3]


def choose_in_open_panel(what):
    """Types the bundle's path into the open panel's file name field and presses Return there."""
    field = wait_for(lambda: find("File name", [pyatspi.ROLE_TEXT], prefix=True), "the file name field of " + what)
    field.queryEditableText().setTextContents(bundle)
    field.queryComponent().grabFocus()
    wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the focus in the file name field")
    key(RETURN)
    wait_for(lambda: not find("File name", [pyatspi.ROLE_TEXT], prefix=True), what + " closing", SLOW_S)


wait_for(program, "the program on the accessibility bus")
work = wait_for(lambda: find("Work", [pyatspi.ROLE_LIST_ITEM], prefix=True), "the Work row")
act(work, "Press")
wait_for(lambda: text_of(find("Mini-Dock Name", [pyatspi.ROLE_TEXT])) == "Work", "the editor of Work")

# The item's script has moved: "Reload Script from File…" asks where it went.
search = wait_for(lambda: find("Search Mini-Docks", [pyatspi.ROLE_TEXT]), "the search field")
search.queryEditableText().setTextContents("Moved")
hit = wait_for(lambda: find("Moved Script,", [pyatspi.ROLE_LIST_ITEM], prefix=True), "the search hit")
act(hit, "Press")
popups = shown_popup_windows()
act(wait_for(lambda: find("Item Actions", BUTTON), "the row's menu button"), "Press")
wait_for_popup("the menu it opens", popups)
for _ in range(3):  # Run, Edit AppleScript…, Reload Script from File…
    key(DOWN)
key(RETURN)
wait_for(lambda: find(message, [pyatspi.ROLE_LABEL]), "the Locate panel's message shown in the dialog")
log("message shown")
choose_in_open_panel("the Locate panel")
log("bundle located")

# A new AppleScript imports the same bundle.
popups = shown_popup_windows()
act(wait_for(lambda: find("Add Automation", BUTTON), "Add Automation"), "Press")
wait_for_popup("the menu it opens", popups)
key(DOWN)  # "Add AppleScript…", the menu's first entry
key(RETURN)
act(wait_for(lambda: find("Import Script\u2026", BUTTON), "Import Script…"), "Press")
choose_in_open_panel("the import panel")
editor = wait_for(lambda: find("AppleScript source", [pyatspi.ROLE_TEXT]), "the source editor")
wait_for(lambda: text_of(editor) == source, "the bundle's source in the editor, not " + repr(text_of(editor)), SLOW_S)
wait_for(lambda: find("Imported compiled AppleScript.", [pyatspi.ROLE_LABEL]), "the import's result")
log("bundle imported")
act(wait_for(lambda: find("Cancel", BUTTON), "Cancel"), "Press")
