#!/usr/bin/env python3
"""Prints where the program's push button named argv[1] shows on the screen ("x y", its centre), once it
shows and is enabled, for a test that clicks it as a pointer user does."""

import sys

import pyatspi

from atspi_steps import find, log, program, wait_for

wait_for(program, "the program on the accessibility bus")
button = wait_for(lambda: find(sys.argv[1], [pyatspi.ROLE_PUSH_BUTTON]), sys.argv[1])
wait_for(lambda: button.getState().contains(pyatspi.STATE_ENABLED), sys.argv[1] + " enabled")
x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
log(x + width // 2, y + height // 2)
