#!/usr/bin/env python3
"""Lumarel on a desktop of its own (Xvfb + openbox): CPU of a pointer sweep over a 40-item side Mini-Dock,
idle CPU with three Mini-Docks beside the floor program's, and the time from exec to the first panel.

usage: bench/desktop_cpu.py BUILD_DIR [hover|idle|start|all] [--seconds N]

Goals: sweep < 10 % of a core; idle <= 1.5 x the floor; the first panel within 100 ms of the event loop.
CPU is user + system time of the program's own process from /proc/<pid>/stat.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import uuid

TICKS = os.sysconf("SC_CLK_TCK")


def usage(doc):
    """The exit status of a usage error when no build folder is given (the usage is printed); else None."""
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print(doc)
        return 2
    return None


def start_on_own_bus(doc, prepare=None):
    """Nothing to go on with; else the exit status: the usage when no build folder is given, that of
    `prepare` (run first, before any bus, when given) when it gives one, or that of the same command run
    again on a session bus of its own."""
    status = usage(doc)
    if status is None and prepare is not None:
        status = prepare()
    if status is not None:
        return status
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        if not shutil.which("dbus-run-session"):
            print("missing: sudo apt-get install dbus", file=sys.stderr)
            return 1
        return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv])
    return None


def option(flag, default):
    """The value after `flag` on the command line, of the default's type; the default without it."""
    return type(default)(sys.argv[sys.argv.index(flag) + 1]) if flag in sys.argv else default


def also_builds():
    """The NAME=BUILD_DIR pairs given with --also, the folders made absolute."""
    return [(arg.split("=", 1)[0], os.path.abspath(arg.split("=", 1)[1]))
            for flag, arg in zip(sys.argv, sys.argv[1:]) if flag == "--also" and "=" in arg]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Desktop:
    def __init__(self, size="1280x800x24"):
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.display = ":" + self.server.stdout.readline().decode().strip()
        self.home = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", HOME=self.home.name,
                        XDG_DATA_HOME=self.home.name + "/data", XDG_CONFIG_HOME=self.home.name + "/config")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.processes = []
        self.wm = self.spawn(["openbox"])
        time.sleep(0.5)

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.processes.append(p)
        return p

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True).stdout

    def mapped(self, name):
        return bool(self.xdotool("search", "--onlyvisible", "--name", f"^{name}$").strip())

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                p.kill()
        self.server.terminate()
        self.server.wait()
        self.home.cleanup()


def mini_dock(name, edge, count, trigger_delay=0.2):
    items = []
    for i in range(count):
        item = {"childItems": [], "id": str(uuid.uuid4()).upper()}
        if i % 2:
            item.update(kind="url", title=f"Site {i}", target=f"https://example.org/{i}")
        else:
            item.update(kind="folder", title=f"Folder number {i} with a longer title", target="/tmp")
        items.append(item)
    return {"accessibilityMode": False, "appPairingActivationMode": "frontmost", "autoHideDelay": 0.4,
            "autoSizeIcons": True, "edge": edge, "iconSize": 48, "id": str(uuid.uuid4()).upper(),
            "isEnabled": True, "isPalette": False, "isShiftItemsDock": False, "labelMode": "hoverBubble",
            "name": name, "showDockWhileEditing": True, "showLabels": True, "speakLabelsOnHover": False,
            "triggerDelay": trigger_delay, "triggerThickness": 3, "items": items}


def settings(build, desktop, kind):
    """hover: one left Mini-Dock of 40 items; idle: three of 10 (left, right, bottom); start: as hover with
    a trigger delay of 0 s, so that the panel shows at the first look at the strip."""
    if kind == "idle":
        docks = [mini_dock("Bench Left", "left", 10), mini_dock("Bench Right", "right", 10),
                 mini_dock("Bench Bottom", "bottom", 10)]
    else:
        docks = [mini_dock("Bench Left", "left", 40, 0 if kind == "start" else 0.2)]
    folder = desktop.env["XDG_DATA_HOME"] + "/Lumarel"
    os.makedirs(folder, exist_ok=True)
    with open(folder + "/settings.json", "w") as f:
        json.dump({"didInstallAccessibilityStarterDock": True, "didInstallDefaultShiftItemsDock": True,
                   "reservedSystemDockEdge": "bottom", "docks": docks}, f)


def start_lumarel(build, desktop):
    p = desktop.spawn([f"{build}/src/lumarel"], stderr=subprocess.PIPE)
    started = {}

    def read():
        for line in p.stderr:
            if b"started" in line and "loop" not in started:
                started["loop"] = time.monotonic()
    threading.Thread(target=read, daemon=True).start()
    return p, started


def hover(build, seconds):
    d = Desktop()
    try:
        settings(build, d, "hover")
        d.xdotool("mousemove", 640, 400)
        p, _ = start_lumarel(build, d)
        time.sleep(3)
        d.xdotool("mousemove", 0, 400)
        deadline = time.monotonic() + 5
        while not d.mapped("Bench Left") and time.monotonic() < deadline:
            time.sleep(0.05)
        if not d.mapped("Bench Left"):
            print("hover: the panel did not show")
            return
        # Down and up the middle of the column, 4 points every 16 ms (as bench_dock_hover), away from the
        # auto-scroll zones at the ends of the viewport.
        steps = []
        y, dy = 220, 4
        for _ in range(int(seconds / 0.016)):
            steps += ["mousemove", 45, y, "sleep", "0.016"]
            y += dy
            if y >= 580 or y <= 220:
                dy = -dy
        before, t0 = cpu_seconds(p.pid), time.monotonic()
        d.xdotool(*steps)
        used, wall = cpu_seconds(p.pid) - before, time.monotonic() - t0
        print(f"hover sweep over 40 items: {100 * used / wall:.1f} % of a core over {wall:.1f} s "
              f"(goal < 10 %); panel still shown: {d.mapped('Bench Left')}")
    finally:
        d.close()


def idle(build, seconds):
    d = Desktop()
    try:
        settings(build, d, "idle")
        d.xdotool("mousemove", 640, 400)
        p, _ = start_lumarel(build, d)
        floor = d.spawn([os.environ.get("LUMAREL_IDLE_FLOOR", f"{build}/bench/lumarel-idle-floor")])
        time.sleep(4)
        b1, b2, t0 = cpu_seconds(p.pid), cpu_seconds(floor.pid), time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - t0
        used, floor_used = cpu_seconds(p.pid) - b1, cpu_seconds(floor.pid) - b2
        ratio = used / floor_used if floor_used else float("inf")
        print(f"idle, three Mini-Docks: {100 * used / wall:.3f} % of a core; floor {100 * floor_used / wall:.3f} %; "
              f"{ratio:.2f} x the floor over {wall:.0f} s (goal <= 1.5 x; CPU time counts in 10 ms ticks)")
    finally:
        d.close()


def start(build, runs=5):
    loops, shows = [], []
    for _ in range(runs):
        d = Desktop()
        try:
            settings(build, d, "start")
            d.xdotool("mousemove", 0, 400)  # resting in the left strip
            t0 = time.monotonic()
            p, started = start_lumarel(build, d)
            shown = None
            while time.monotonic() - t0 < 10:
                if d.mapped("Bench Left"):
                    shown = time.monotonic()
                    break
                time.sleep(0.002)
            if shown and "loop" in started:
                loops.append(1000 * (started["loop"] - t0))
                shows.append(1000 * (shown - t0))
        finally:
            d.close()
    if not shows:
        print("start: the panel never showed")
        return
    after = sorted(s - l for s, l in zip(shows, loops))
    print(f"start ({len(shows)} runs): exec -> event loop {min(loops):.0f}-{max(loops):.0f} ms; exec -> panel on "
          f"screen {min(shows):.0f}-{max(shows):.0f} ms; after the event loop {after[0]:.0f}-{after[-1]:.0f} ms "
          f"(median {after[len(after) // 2]:.0f}), which includes the wait for the next 80 ms look at the "
          f"strip (goal: within 100 ms)")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    what = sys.argv[2] if len(sys.argv) > 2 else "all"
    seconds = float(sys.argv[sys.argv.index("--seconds") + 1]) if "--seconds" in sys.argv else None
    if what in ("hover", "all"):
        hover(build, seconds or 10)
    if what in ("idle", "all"):
        idle(build, seconds or 60)
    if what in ("start", "all"):
        start(build)
    return 0


if __name__ == "__main__":
    sys.exit(main())
