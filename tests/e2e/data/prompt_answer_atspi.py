#!/usr/bin/env python3
"""Answers the program's prompt that shows the text argv[1]: puts argv[2] into its text field and presses
its button argv[3], as a screen reader user does."""

import sys

import pyatspi

from atspi_steps import act, find, log, program, wait_for

wait_for(program, "the program on the accessibility bus")
label = wait_for(lambda: find(sys.argv[1], [pyatspi.ROLE_LABEL]), sys.argv[1])
prompt = label.parent
field = wait_for(
    lambda: pyatspi.findDescendant(
        prompt, lambda node: node is not None and node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)),
    "the prompt's text field")
field.queryEditableText().setTextContents(sys.argv[2])
act(wait_for(lambda: find(sys.argv[3], [pyatspi.ROLE_PUSH_BUTTON], root=prompt), sys.argv[3]), "Press")
log("answered")
