"""Drives the compatibility suite's progress panel through the accessibility bus: finds the group
"AppleScript progress" with the test in flight and presses its Cancel, as a screen reader user would."""

import pyatspi

from atspi_steps import act, fail, find, log, wait_for


def suite_program():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "lumarel-compatibility-suite":
            return application
    return None


def main():
    application = wait_for(suite_program, "the suite's program on the accessibility bus")
    group = wait_for(
        lambda: find("AppleScript progress", [pyatspi.ROLE_PANEL], root=application),
        "the group AppleScript progress",
    )
    # The test in flight by its file name, and the count of tests done.
    wait_for(lambda: find(".applescript", [pyatspi.ROLE_LABEL], root=group, suffix=True), "the test in flight")
    wait_for(lambda: find(" of 20", [pyatspi.ROLE_LABEL], root=group, suffix=True), "the count of tests done")
    cancel = wait_for(lambda: find("Cancel", [pyatspi.ROLE_PUSH_BUTTON], root=group), "the Cancel button")
    act(cancel, "Press")
    log("pressed Cancel")


if __name__ == "__main__":
    try:
        main()
    except SystemExit:
        raise
    except Exception as error:  # noqa: BLE001 - reported as the driver's failure
        fail(repr(error))
