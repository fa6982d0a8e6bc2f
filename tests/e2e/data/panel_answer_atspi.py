#!/usr/bin/env python3
"""Answers the program's open or save panel titled argv[1]: types the path argv[2] into its file name
field and presses its button argv[3], as a screen reader user does."""

import sys

import pyatspi

from atspi_steps import act, find, log, program, wait_for

wait_for(program, "the program on the accessibility bus")
panel = wait_for(lambda: find(sys.argv[1], [pyatspi.ROLE_DIALOG]), "the panel " + sys.argv[1])
field = wait_for(
    lambda: pyatspi.findDescendant(
        panel,
        lambda node: node is not None
        and node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
        and node.getState().contains(pyatspi.STATE_EDITABLE)
        and node.getState().contains(pyatspi.STATE_SHOWING)
        and node.name in ("File name:", "File name"),
    ),
    "the file name field",
)
field.queryEditableText().setTextContents(sys.argv[2])
button = wait_for(lambda: find(sys.argv[3], [pyatspi.ROLE_PUSH_BUTTON], root=panel), sys.argv[3])
wait_for(lambda: button.getState().contains(pyatspi.STATE_ENABLED), sys.argv[3] + " enabled")
act(button, "Press")
log("answered")
