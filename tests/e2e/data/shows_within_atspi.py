#!/usr/bin/env python3
"""Waits until the program shows a window named argv[1] holding something named argv[2], as a screen
reader user finds it; fails the run when it never does."""

import sys

from atspi_steps import find, log, program, wait_for

wait_for(program, "the program on the accessibility bus")
window = wait_for(lambda: find(sys.argv[1]), sys.argv[1])
wait_for(lambda: find(sys.argv[2], root=window), sys.argv[2] + " in " + sys.argv[1])
log("shown")
