#!/usr/bin/env python3
"""The reveal's first pixel beside Plank's, and the start to the tray icon beside a bare Qt program.

usage: bench/reveal_start.py BUILD_DIR [reveal|start|all] [--rounds N] [--also NAME=OTHER_BUILD_DIR ...]

reveal: each program on a desktop of its own (Xvfb + openbox + xcompmgr). Lumarel has one left Mini-Dock of 40
  items with a trigger delay of 0.2 s; Plank hides automatically with no delay. The pointer moves onto the
  edge and lumarel-x-watch reports when the first window was mapped, when the first pixel of a small area
  inside the panel changed and when the last one did (the reveal at rest), in ms. The area is kept small:
  reading a large one keeps the X server, which both programs need, busy. Lumarel's figures are given after its
  trigger delay (the delay is the user's setting, not the program's cost). Goals: mapped <= 15 ms, first
  visible change <= 25 ms after the delay.
start: exec to the first tray icon request (lumarel-x-watch is the tray), Lumarel with three Mini-Docks of
  10 items beside lumarel-tray-floor (QApplication + QSystemTrayIcon). Goal: <= 2 x the floor.

--also measures another build of Lumarel (say, the main line beside a change) in the same rounds.
Prints min / median / max over the rounds.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_cpu  # noqa: E402

WIDTH, HEIGHT = 1280, 800
TRIGGER_DELAY_MS = 200


class Desktop(desktop_cpu.Desktop):
    def __init__(self, compositor):
        super().__init__(f"{WIDTH}x{HEIGHT}x24")
        if compositor:
            self.spawn(["xcompmgr"])
            time.sleep(0.3)


def lumarel_settings(d, kind):
    if kind == "start":
        docks = [desktop_cpu.mini_dock("Bench Left", "left", 10), desktop_cpu.mini_dock("Bench Right", "right", 10),
                 desktop_cpu.mini_dock("Bench Bottom", "bottom", 10)]
    else:
        docks = [desktop_cpu.mini_dock("Bench Left", "left", 40, TRIGGER_DELAY_MS / 1000)]
    folder = d.env["XDG_DATA_HOME"] + "/Lumarel"
    os.makedirs(folder, exist_ok=True)
    with open(folder + "/settings.json", "w") as f:
        json.dump({"didInstallAccessibilityStarterDock": True, "didInstallDefaultShiftItemsDock": True,
                   "reservedSystemDockEdge": "bottom", "docks": docks}, f)


def plank_settings(d):
    folder = os.path.join(d.env["XDG_CONFIG_HOME"], "plank", "dock1", "launchers")
    os.makedirs(folder, exist_ok=True)
    apps = os.path.join(d.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    for i in range(40):
        path = os.path.join(apps, f"bench-item-{i:02d}.desktop")
        with open(path, "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Item {i}\nExec=true\n"
                    f"Icon={'folder' if i % 2 else 'text-x-generic'}\n")
        with open(os.path.join(folder, f"item{i:02d}.dockitem"), "w") as f:
            f.write(f"[PlankDockItemPreferences]\nLauncher=file://{path}\n")
    schema = "net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/"
    for key, value in (("hide-mode", "auto"), ("unhide-delay", "0"), ("hide-delay", "0")):
        subprocess.run(["gsettings", "set", schema, key, value], env=d.env, check=True)


def watch(d, build, *args):
    out = subprocess.run([f"{build}/bench/lumarel-x-watch", *map(str, args)], env=d.env, capture_output=True,
                         text=True, timeout=60).stdout.split()
    return {out[i]: (None if out[i + 1] == "-" else float(out[i + 1])) for i in range(0, len(out) - 1, 2)}


def reveal_round(build, name, program):
    d = Desktop(compositor=True)
    try:
        d.xdotool("mousemove", WIDTH // 2, HEIGHT // 2)
        if name == "Plank":
            plank_settings(d)
            p = d.spawn(["plank"])
            edge, area, delay = (WIDTH // 2, HEIGHT - 1), (WIDTH // 2 - 16, HEIGHT - 40, 32, 32), 0
        else:
            lumarel_settings(d, "reveal")
            p = d.spawn([program])
            edge, area, delay = (0, HEIGHT // 2), (4, HEIGHT // 2 - 16, 32, 32), TRIGGER_DELAY_MS
        time.sleep(float(os.environ.get("REVEAL_SETTLE", 6)))
        if p.poll() is not None:
            return None
        seen = watch(d, build, "reveal", *edge, *area, 1.5)
        return {k: (v - delay if v is not None else None) for k, v in seen.items()}
    finally:
        d.close()


def start_round(build, program):
    d = Desktop(compositor=False)
    try:
        lumarel_settings(d, "start")
        seen = watch(d, build, "tray", program)
        return seen.get("docked")
    finally:
        d.close()


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return f"{min(values):7.1f} / {statistics.median(values):7.1f} / {max(values):7.1f} ms"


def main():
    status = desktop_cpu.start_on_own_bus(__doc__)
    if status is not None:
        return status
    build = os.path.abspath(sys.argv[1])
    what = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("-") else "all"
    rounds = desktop_cpu.option("--rounds", 5)
    lumarels = {"Lumarel": f"{build}/src/lumarel"}
    for name, other in desktop_cpu.also_builds():
        lumarels[name] = os.path.join(other, "src", "lumarel")

    if what in ("reveal", "all"):
        names = list(lumarels) + (["Plank"] if shutil.which("plank") else [])
        seen = {name: [] for name in names}
        for r in range(rounds):
            for name in names:
                m = reveal_round(build, name, lumarels.get(name))
                if m:
                    seen[name].append(m)
                    print(f"round {r + 1}: {name}: {m}", flush=True)
        print(f"\nreveal, {rounds} rounds, min / median / max (Lumarel after its {TRIGGER_DELAY_MS} ms delay)")
        for name, ms in seen.items():
            print(f"{name:10} mapped {spread([m.get('mapped') for m in ms])}   first change "
                  f"{spread([m.get('first-change') for m in ms])}   at rest {spread([m.get('last-change') for m in ms])}")
    if what in ("start", "all"):
        programs = dict(lumarels, floor=f"{build}/bench/lumarel-tray-floor")
        seen = {name: [] for name in programs}
        for r in range(rounds):
            for name, program in programs.items():
                seen[name].append(start_round(build, program))
        print(f"\nstart to the tray icon's request, {rounds} rounds, min / median / max")
        floor = statistics.median(v for v in seen["floor"] if v is not None)
        for name, values in seen.items():
            ok = [v for v in values if v is not None]
            ratio = f"  {statistics.median(ok) / floor:.2f} x the floor" if ok and name != "floor" else ""
            print(f"{name:10} {spread(values)}{ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
