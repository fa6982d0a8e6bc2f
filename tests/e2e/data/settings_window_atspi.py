#!/usr/bin/env python3
"""Drives the running program's settings window only through the accessibility bus, as a screen reader
user would: every step finds a control by its accessible name and invokes the action it offers."""

import sys

import pyatspi

from atspi_steps import (DOWN, ESCAPE, RETURN, act, find, key, log, program,
                         shown_popup_windows, wait_for, wait_for_popup)

BUTTON = [pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX]

wait_for(program, "the program on the accessibility bus")

sort = wait_for(lambda: find("Sort Mini-Docks alphabetically", BUTTON), "the sort toggle")
act(sort, "Toggle")
log("sorted")

act(wait_for(lambda: find("Accessibility", [pyatspi.ROLE_PUSH_BUTTON]), "Accessibility"), "Press")
override = wait_for(lambda: find("Enable accessibility override", BUTTON), "the override toggle")
act(override, "Toggle")
act(wait_for(lambda: find("Done", [pyatspi.ROLE_PUSH_BUTTON]), "Done"), "Press")
wait_for(lambda: not find("Enable accessibility override", BUTTON), "the sheet closing")
log("override enabled")

# A row of the Mini-Dock list chooses that Mini-Dock for the editor, as a click does.
work = wait_for(lambda: find("Work", [pyatspi.ROLE_LIST_ITEM], prefix=True), "the Work row")
act(work, "Press")
wait_for(
    lambda: find("Mini-Dock Name", [pyatspi.ROLE_TEXT]).queryText().getText(0, -1) == "Work",
    "the editor of Work",
)
log("Mini-Dock chosen")

search = wait_for(lambda: find("Search Mini-Docks", [pyatspi.ROLE_TEXT]), "the search field")
search.queryEditableText().setTextContents("mail")
hit = wait_for(lambda: find("Mail,", [pyatspi.ROLE_LIST_ITEM], prefix=True), "the search hit")
act(hit, "Press")
log("hit selected")

menu_button = wait_for(lambda: find("Item Actions", [pyatspi.ROLE_PUSH_BUTTON]), "the row's menu button")
popups = shown_popup_windows()
act(menu_button, "Press")
wait_for_popup("the menu it opens", popups)
key(ESCAPE)
log("row menu opened")

add_url = wait_for(lambda: find("Add URL", [pyatspi.ROLE_PUSH_BUTTON]), "Add URL")
popups = shown_popup_windows()
act(add_url, "Press")
wait_for_popup("the menu it opens", popups)
key(DOWN)  # "Add URL…", the menu's first entry
key(RETURN)
link = wait_for(lambda: find("https://example.com", [pyatspi.ROLE_TEXT]), "the link field")
link.queryEditableText().setTextContents(sys.argv[1] if len(sys.argv) > 1 else "https://example.org/docs")
act(wait_for(lambda: find("Add", [pyatspi.ROLE_PUSH_BUTTON]), "the Add button"), "Press")
log("link added")
