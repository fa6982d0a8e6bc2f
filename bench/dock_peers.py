#!/usr/bin/env python3
"""A 40-item dock at rest and under a hover sweep: Lumarel beside Plank and Cairo-Dock, in the same run.

usage: bench/dock_peers.py BUILD_DIR [--rounds N] [--idle-seconds S] [--sweep-seconds S] [--only NAME,...]
                          [--also NAME=OTHER_BUILD_DIR ...]

--also measures another build of Lumarel (say, the main line beside a change) under NAME in the same rounds;
its figures and its ratio to Plank print beside the others'. Only OTHER_BUILD_DIR/src/lumarel is used.

Each round starts every program on a desktop of its own (Xvfb + openbox + xcompmgr) with 40 items, leaves the
pointer still in the middle of the screen and counts, from 10 s after start (DOCK_PEERS_SETTLE) over --idle-seconds
(default 300: five minutes at rest) and over the program's threads, the CPU time
(/proc/<pid>/task/*/schedstat, in nanoseconds) and the wake-ups (voluntary context switches in
/proc/<pid>/task/*/status: each is a thread going to sleep, to be woken once); then sweeps the pointer over the dock's items, 4 pixels every 16 ms, and counts
the CPU time again, twice: the first sweep also pays what a program does once, at its first hover (fonts for
the labels, icons at new sizes); the second is what every hover after it costs, which the goal compares. Then reads its memory (RSS and PSS). Prints min/median/max over the rounds beside the goals: idle CPU <= Plank's, <= 1 wake-up/s
with the pointer still, no wake-up at all for Lumarel, hover sweep <= half of Plank's, RSS <= Plank's. "Qt floor" (bench/HoverFloor.cpp) is a bare Qt Widgets
panel that repaints an icon's area under the pointer on every move: what Qt's own event and paint path costs.

The peers come from their Debian packages; run as root, the script installs what the programs it measures
need and is missing (apt-get install plank cairo-dock xcompmgr; a peer left out with --only is not installed),
otherwise it says what to install.
"""

import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_cpu  # noqa: E402

WIDTH, HEIGHT = 1280, 800
# The desktop every program runs on, and each peer's own command and package.
PACKAGES = {"xcompmgr": "xcompmgr", "openbox": "openbox", "Xvfb": "xvfb", "xdotool": "xdotool",
            "dbus-run-session": "dbus"}
PEER_PACKAGES = {"Plank": ("plank", "plank"), "Cairo-Dock": ("cairo-dock", "cairo-dock")}


def ensure_packages(names):
    """Installs what the programs in `names` need: a peer left out with --only is not installed."""
    wanted = dict(PACKAGES)
    wanted.update(PEER_PACKAGES[name] for name in names if name in PEER_PACKAGES)
    missing = sorted({pkg for tool, pkg in wanted.items() if not shutil.which(tool)})
    if not missing:
        return True
    if os.geteuid() != 0:
        print("missing: sudo apt-get install " + " ".join(missing))
        return False
    subprocess.run(["apt-get", "update", "-qq"], check=True)
    subprocess.run(["apt-get", "install", "-y", "-qq", *missing], check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return True


def threads(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def counters(pid):
    """{thread: (CPU seconds, voluntary context switches)} over the process's live threads."""
    found = {}
    for tid in threads(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            found[tid] = (cpu / 1e9, switches)
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            pass
    return found


def memory(pid):
    """(RSS, PSS) in MiB: resident pages, and the same with each shared page divided among its sharers."""
    def field(path, name):
        try:
            with open(path) as f:
                return next(int(line.split()[1]) / 1024 for line in f if line.startswith(name + ":"))
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            return float("nan")
    return field(f"/proc/{pid}/status", "VmRSS"), field(f"/proc/{pid}/smaps_rollup", "Pss")


def used(before, after):
    """(CPU seconds, switches) between two looks. A thread that ended between them takes its count with it,
    so a sum over the threads alive at each look could come out negative: count each thread alive at both
    looks by its own difference, and a thread that started between them from zero."""
    cpu, switches = 0.0, 0
    for tid, (c1, s1) in after.items():
        c0, s0 = before.get(tid, (0.0, 0))
        cpu += max(c1 - c0, 0.0)
        switches += max(s1 - s0, 0)
    return cpu, switches


class Desktop(desktop_cpu.Desktop):
    def __init__(self):
        super().__init__(f"{WIDTH}x{HEIGHT}x24")
        self.spawn(["xcompmgr"])
        self.apps = os.path.join(self.home.name, "data", "applications")
        os.makedirs(self.apps, exist_ok=True)
        time.sleep(0.3)

    def launchers(self, count=40):
        """Desktop entries for the peers' items (nothing runs unless clicked)."""
        paths = []
        for i in range(count):
            path = os.path.join(self.apps, f"bench-item-{i:02d}.desktop")
            with open(path, "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName=Item {i}\nExec=true\n"
                        f"Icon={'folder' if i % 2 else 'text-x-generic'}\n")
            paths.append(path)
        return paths


def start_lumarel(build, d):
    desktop_cpu.settings(build, d, "hover")
    p = d.spawn([f"{build}/src/lumarel"], stderr=subprocess.PIPE)
    # What the program says about how its frames reach the screen, shown with the round's figures.
    p.log = []

    def read():
        for line in p.stderr:
            if b"frames" in line:
                p.log.append(line.decode(errors="replace").strip())
    threading.Thread(target=read, daemon=True).start()
    return p


def start_hover_floor(build, d):
    return d.spawn([os.environ.get("LUMAREL_HOVER_FLOOR", f"{build}/bench/lumarel-hover-floor")])


def start_plank(build, d):
    folder = os.path.join(d.env["XDG_CONFIG_HOME"], "plank", "dock1", "launchers")
    os.makedirs(folder, exist_ok=True)
    for i, path in enumerate(d.launchers()):
        with open(os.path.join(folder, f"item{i:02d}.dockitem"), "w") as f:
            f.write(f"[PlankDockItemPreferences]\nLauncher=file://{path}\n")
    return d.spawn(["plank"])


def start_cairo_dock(build, d):
    # A first start lays out its own folder (under ~/.config whatever XDG says) and greets the user; the
    # second start, with our 40 launchers in place of the theme's, is the one measured.
    first = d.spawn(["cairo-dock", "-c"])  # the cairo back end: Xvfb has no OpenGL worth the name
    folder = os.path.join(d.home.name, ".config", "cairo-dock", "current_theme", "launchers")
    deadline = time.monotonic() + 20
    while not os.path.isdir(folder) and time.monotonic() < deadline:
        time.sleep(0.2)
    time.sleep(3)
    first.terminate()
    first.wait(5)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, path in enumerate(d.launchers()):
        with open(os.path.join(folder, f"{i:02d}item.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nContainer=_MainDock_\nName=Item {i}\n"
                    f"Icon={'folder' if i % 2 else 'text-x-generic'}\nExec=true\n"
                    f"prevent inhibate=false\nStartupWMClass=\nTerminal=false\nShowOnViewport=0\n"
                    f"Order={i + 1}\nIcon Type=0\nType=Application\nOrigin={path}\n")
    return d.spawn(["cairo-dock", "-c"])


def sweep_steps(seconds, vertical, lo, hi, across):
    steps, pos, delta = [], lo, 4
    for _ in range(int(seconds / 0.016)):
        x, y = (across, pos) if vertical else (pos, across)
        steps += ["mousemove", x, y, "sleep", "0.016"]
        pos += delta
        if pos >= hi or pos <= lo:
            delta = -delta
    return steps


PROGRAMS = {
    # name: (start, how to bring the dock up (pointer moves), sweep: vertical?, from, to, across)
    "Lumarel": (start_lumarel, [(0, 400)], (True, 220, 580, 45)),
    "Qt floor": (start_hover_floor, [], (True, 220, 580, 45)),
    "Plank": (start_plank, [], (False, WIDTH // 2 - 300, WIDTH // 2 + 300, HEIGHT - 20)),
    "Cairo-Dock": (start_cairo_dock, [], (False, WIDTH // 2 - 300, WIDTH // 2 + 300, HEIGHT - 20)),
}


def settle_seconds():
    return float(os.environ.get("DOCK_PEERS_SETTLE", 10))


def measure(build, name, idle_seconds, sweep_seconds):
    start, reveal, (vertical, lo, hi, across) = PROGRAMS[name]
    d = Desktop()
    try:
        d.xdotool("mousemove", WIDTH // 2, HEIGHT // 2)
        p = start(build, d)
        time.sleep(settle_seconds())  # start-up work (icons, first layout) ends
        if p.poll() is not None:
            return None
        k0, t0 = counters(p.pid), time.monotonic()
        time.sleep(idle_seconds)
        k1, t1 = counters(p.pid), time.monotonic()
        cpu, switches = used(k0, k1)
        idle_cpu, wakeups = 100 * cpu / (t1 - t0), switches / (t1 - t0)
        for x, y in reveal:
            d.xdotool("mousemove", x, y)
        time.sleep(1)
        sweeps = []
        for _ in range(2):
            k0, t0 = counters(p.pid), time.monotonic()
            d.xdotool(*sweep_steps(sweep_seconds, vertical, lo, hi, across))
            k1, t1 = counters(p.pid), time.monotonic()
            sweeps.append(100 * used(k0, k1)[0] / (t1 - t0))
        return idle_cpu, wakeups, sweeps[1], getattr(p, "log", []), sweeps[0], *memory(p.pid), switches
    finally:
        d.close()


def spread(values, unit):
    if not values:
        return "n/a"
    return (f"{min(values):.2f} / {statistics.median(values):.2f} / {max(values):.2f} {unit}")


def chosen_programs():
    return desktop_cpu.option("--only", ",".join(PROGRAMS)).split(",")


def check_programs():
    """None when every program asked for is known and what they need is installed; else the exit status.
    Before the session bus: the bus itself is one of what they need."""
    names = chosen_programs()
    unknown = [name for name in names if name not in PROGRAMS]
    if unknown:
        print(f"unknown program for --only: {', '.join(unknown)} (known: {', '.join(PROGRAMS)})", file=sys.stderr)
        return 2
    return None if ensure_packages(names) else 1


def main():
    status = desktop_cpu.start_on_own_bus(__doc__, check_programs)
    if status is not None:
        return status
    build = os.path.abspath(sys.argv[1])
    option = desktop_cpu.option
    rounds = option("--rounds", 5)
    # Five minutes: a timer armed at start (a cache's clean-up, a deferred check) fires well after the
    # first seconds.
    idle_seconds = option("--idle-seconds", 300.0)
    settle = settle_seconds()
    sweep_seconds = option("--sweep-seconds", 10.0)
    names = chosen_programs()
    for name, other in desktop_cpu.also_builds():
        PROGRAMS[name] = (lambda _build, d, other=other: start_lumarel(other, d), *PROGRAMS["Lumarel"][1:])
        names.append(name)

    results = {name: [] for name in names}
    for r in range(rounds):
        for name in names:
            m = measure(build, name, idle_seconds, sweep_seconds)
            if m is None:
                print(f"round {r + 1}: {name} did not stay up", flush=True)
                continue
            results[name].append(m)
            print(f"round {r + 1}: {name}: idle {m[0]:.3f} % of a core, {m[7]} wake-ups in {idle_seconds:.0f} s; "
                  f"first hover sweep {m[4]:.2f} %, hover sweep {m[2]:.2f} %; RSS {m[5]:.1f} MiB, PSS {m[6]:.1f} MiB"
                  + "".join(f"\n    {line}" for line in m[3]), flush=True)

    print(f"\n{rounds} rounds, min / median / max; idle over {idle_seconds:.0f} s, sweep over {sweep_seconds:.0f} s")
    for name, ms in results.items():
        print(f"{name:11} idle CPU {spread([m[0] for m in ms], '%'):24} wake-ups {spread([m[7] for m in ms], ''):22}"
              f" first sweep {spread([m[4] for m in ms], '%'):24} hover {spread([m[2] for m in ms], '%'):24}"
              f" RSS {spread([m[5] for m in ms], 'MiB'):26} PSS {spread([m[6] for m in ms], 'MiB')}")
    ours, plank = results.get("Lumarel"), results.get("Plank")
    if ours:
        med = [statistics.median(m[i] for m in ours) for i in range(3)]
        print(f"goal: <= 1 wake-up/s with the pointer still: {med[1]:.2f} -> {'met' if med[1] <= 1 else 'NOT met'}")
        most = max(m[7] for m in ours)
        print(f"goal: no wake-up at rest over {idle_seconds:.0f} s, from {settle:.0f} s after start: at most {most} in a "
              f"round -> {'met' if most == 0 else 'NOT met'}")
        if plank:
            pmed = [statistics.median(m[i] for m in plank) for i in range(3)]
            # Compared as printed: a difference below the last digit shown is no difference.
            print(f"goal: idle CPU <= Plank's: {med[0]:.3f} % vs {pmed[0]:.3f} % -> "
                  f"{'met' if round(med[0], 3) <= round(pmed[0], 3) else 'NOT met'}")
            rss, prss = statistics.median(m[5] for m in ours), statistics.median(m[5] for m in plank)
            print(f"goal: RSS <= Plank's: {rss:.1f} MiB vs {prss:.1f} MiB ({rss / prss:.2f}x; PSS "
                  f"{statistics.median(m[6] for m in ours) / statistics.median(m[6] for m in plank):.2f}x) -> "
                  f"{'met' if rss <= prss else 'NOT met'}")
            print(f"goal: hover sweep <= half of Plank's: {med[2]:.2f} % vs {pmed[2] / 2:.2f} % -> "
                  f"{'met' if round(med[2], 2) <= round(pmed[2] / 2, 2) else 'NOT met'}")
            for name, ms in results.items():
                if name != "Plank" and ms and (PROGRAMS[name][1] == PROGRAMS["Lumarel"][1] or name == "Qt floor"):
                    print(f"hover, ratio of medians to Plank: {name} "
                          f"{statistics.median(m[2] for m in ms) / pmed[2]:.2f} (first sweep "
                          f"{statistics.median(m[4] for m in ms) / statistics.median(m[4] for m in plank):.2f})")
    floor = results.get("Qt floor")
    if ours and floor:
        print(f"hover, Lumarel over the Qt floor: "
              f"{statistics.median(m[2] for m in ours) / statistics.median(m[2] for m in floor):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
