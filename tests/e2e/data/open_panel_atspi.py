#!/usr/bin/env python3
"""Opens a panel of the Mini-Dock editor as a screen reader user does: selects the Mini-Dock argv[1],
presses the editor's button argv[2], takes the entry argv[3] places down its menu and waits for the
panel titled argv[4]."""

import sys

import pyatspi

from atspi_steps import (DOWN, RETURN, act, find, key, log, program, shown_popup_windows, text_of, wait_for,
                         wait_for_popup)

wait_for(program, "the program on the accessibility bus")
row = wait_for(lambda: find(sys.argv[1], [pyatspi.ROLE_LIST_ITEM], prefix=True), "the row " + sys.argv[1])
act(row, "Press")
wait_for(lambda: text_of(find("Mini-Dock Name", [pyatspi.ROLE_TEXT])) == sys.argv[1], "the editor of " + sys.argv[1])
popups = shown_popup_windows()
act(wait_for(lambda: find(sys.argv[2], [pyatspi.ROLE_PUSH_BUTTON]), sys.argv[2]), "Press")
wait_for_popup("the menu it opens", popups)
for _ in range(int(sys.argv[3])):
    key(DOWN)
key(RETURN)
wait_for(lambda: find(sys.argv[4], [pyatspi.ROLE_DIALOG]), "the panel " + sys.argv[4])
log("panel open")
