"""CPU use of the real program with its window open and idle, against one busy core.

Starts the program under a private Xvfb, waits until the page has booted, then counts the CPU time
(user + system, /proc/<pid>/stat) of the program and its web-view helper processes over 10 s. In
the same 10 s a busy loop runs as the reference for "one core", so the ratio holds on a loaded
machine too. Goal: under 0.5 % of one core.

A bare JUCE 7 window of the same size is measured the same way: JUCE 7's Linux windows run a
display-refresh timer of their own, a floor that the program cannot lower.

A third run shows the scene alive: the data folder holds a cached catalogue of three products with
the sample mascots (tests/fixtures/mascots) and two of them are installed, so a walker and a flyer
move about the campfire (timers at 110 ms and 90 ms, stepped CSS animations) beside a ghost. No
network is needed: the page shows the cached catalogue.

Usage: python3 bench/idle_cpu.py [APP [BARE-WINDOW]]
       (defaults: build/release/app/PlugDock, build/release/bench/bench_bare_window;
        or: cmake --build build/release --target bench_idle_cpu with -DPLUGDOCK_BUILD_BENCH=ON)
"""
import json
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, private_user_folders  # noqa: E402

APP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "app", "PlugDock")
BARE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "release", "bench", "bench_bare_window")
WINDOW_SECONDS = 10.0
SETTLE_SECONDS = 5.0
GOAL_PERCENT = 0.5
MASCOTS = os.path.join(ROOT, "tests", "fixtures", "mascots")
# (id, name, mascot, motion, installed bundle folder and identifier or None)
SCENE_PRODUCTS = [
    ("bromvex-2", "Bromvex 2", "walker", "walk", ("Bromvex 2.vst3", "com.vanto-audio.bromvex2")),
    ("zirplon", "Zirplon", "flyer", "fly", ("Zirplon.vst3", "com.vanto-audio.zirplon")),
    ("bromvex-lite", "Bromvex Lite", "walker", "walk", None),
]
WALKER_BODY = "#5D8A4A"
BUSY_LOOP = "import time\nend = time.monotonic() + %f\nwhile time.monotonic() < end: pass\n"


def ticks(pid):
    """utime + stime of one process in clock ticks, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def process_tree(pid):
    """The process and all its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    tree, frontier = [pid], [pid]
    while frontier:
        frontier = [child for child, parent in parents.items() if parent in frontier]
        tree += frontier
    return tree


def tree_ticks(pids):
    return {pid: ticks(pid) for pid in pids}


def spent(before, after):
    return sum(after[p] - before[p] for p in before if before[p] is not None and after.get(p) is not None)


def with_scene(folders):
    """Fills fresh user folders so that the page shows a live scene from the cache alone."""
    data = os.path.join(folders["XDG_DATA_HOME"], "VANTO", "Plug Dock")
    os.makedirs(os.path.join(data, "mascots"))
    products = []
    for pid, name, mascot, motion, bundle in SCENE_PRODUCTS:
        for ending in (".svg", ".mjs"):
            shutil.copyfile(os.path.join(MASCOTS, mascot + ending), os.path.join(data, "mascots", pid + ending))
        products.append({"id": pid, "name": name, "tagline": name + " by the fire", "mascot": "", "mascotModule": "",
                         "mascotMotion": motion, "latest": {"stable": "1.0.0", "beta": ""}})
        if bundle:
            contents = os.path.join(folders["HOME"], ".vst3", bundle[0], "Contents")
            os.makedirs(contents)
            with open(os.path.join(contents, "Info.plist"), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
                        f'<key>CFBundleIdentifier</key><string>{bundle[1]}</string>'
                        '<key>CFBundleShortVersionString</key><string>1.0.0</string></dict></plist>')
    with open(os.path.join(data, "registry-cache.json"), "w", encoding="utf-8") as f:
        json.dump({"fetchedAt": "2026-12-14T12:00:00.000+00:00", "catalog": {"products": products}}, f)


def shows_walker(x, window):
    """Whether the sample walker's body colour shows in the window's display area."""
    shot = os.path.join(ROOT, "build", "bench-idle-scene.png")
    os.makedirs(os.path.dirname(shot), exist_ok=True)
    x.screenshot(shot, window)
    out = subprocess.run(["convert", shot, "-crop", "520x122+20+60", "+repage", "-fill", "black", "-fuzz", "3%",
                          "+opaque", WALKER_BODY, "-format", "%[fx:mean>0]", "info:"],
                         capture_output=True, text=True).stdout.strip()
    return out == "1"


def measure(program, title, settle, prepare=None):
    """CPU ticks of a program's process tree over the window, and of a busy core in the same window.
    With `prepare`, also whether the sample walker showed in the display."""
    base, folders = private_user_folders()
    if prepare:
        prepare(folders)
    drawn = None
    with XSession() as x:
        app = subprocess.Popen([program], env=x.env(**folders), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = x.wait_for_window(title, timeout=60)
            time.sleep(settle)  # page loaded and booted; from here on nothing should run

            pids = process_tree(app.pid)
            busy = subprocess.Popen([sys.executable, "-c", BUSY_LOOP % WINDOW_SECONDS])
            before, busy_before = tree_ticks(pids), ticks(busy.pid)
            time.sleep(WINDOW_SECONDS)
            after, busy_after = tree_ticks(pids), ticks(busy.pid)
            busy.wait()
            if prepare:
                drawn = shows_walker(x, window)
        finally:
            app.terminate()
            app.wait(timeout=30)
    shutil.rmtree(base, ignore_errors=True)
    return spent(before, after), max(1, (busy_after or busy_before) - busy_before), len(pids), drawn


def main():
    for path in (APP, BARE):
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: configure with -DPLUGDOCK_BUILD_BENCH=ON and build target bench_idle_cpu")

    program, program_ref, processes, _ = measure(APP, "VANTO Plugdock", SETTLE_SECONDS)
    scene, scene_ref, _, drawn = measure(APP, "VANTO Plugdock", SETTLE_SECONDS, prepare=with_scene)
    bare, bare_ref, _, _ = measure(BARE, "Bare JUCE window", 2.0)
    program_percent = 100.0 * program / program_ref
    scene_percent = 100.0 * scene / scene_ref
    bare_percent = 100.0 * bare / bare_ref

    print(f"idle window, {WINDOW_SECONDS:.0f} s each, CPU ticks (user + system) against one busy core")
    print(f"  Plug Dock ({processes} processes): {program} / {program_ref} ticks = {program_percent:.3f} % of one core")
    print(f"  Plug Dock, live scene:          {scene} / {scene_ref} ticks = {scene_percent:.3f} % of one core"
          + ("" if drawn else "  (the walker did not show: the scene was not alive)"))
    print(f"  bare JUCE 7 window:             {bare} / {bare_ref} ticks = {bare_percent:.3f} % of one core")
    print(f"  Plug Dock above the bare window: {program_percent - bare_percent:.3f} % of one core")
    print(f"  goal: under {GOAL_PERCENT} % -> " + ("met" if program_percent < GOAL_PERCENT else "not met"))


if __name__ == "__main__":
    main()
