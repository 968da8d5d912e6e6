"""CPU use and wake-ups of the real program with its window open and idle, beside a bare JUCE window.

Starts the program and a bare JUCE 7 window of the same size side by side, each under its own
private Xvfb, waits until both windows show and the page has settled (WebKit tidies up after the
page loads for several seconds), then measures both over the same window of time:

- CPU time (user + system, /proc/<pid>/stat) of each process tree, against a busy loop that runs
  in the same window as the reference for "one core", so the figures hold on a loaded machine;
- wake-ups per second of every thread (voluntary + involuntary context switches,
  /proc/<pid>/task/<tid>/status), by thread name; the program's own workers are named "vanto-*".

JUCE 7's Linux windows run a display-refresh timer of their own, a floor that the program cannot
lower: the goal is the program at most 1.1 times the bare window, and none of our own threads
waking while idle.

With IDLE_SCENE=1 the scene is alive: the program's data folder holds a cached catalogue of three
products with the sample mascots (tests/fixtures/mascots), two of them installed, so a walker and a
flyer move about the campfire (timers at 110 ms and 90 ms, stepped CSS animations) beside a ghost.
No network is needed: the page shows the cached catalogue.

Usage: python3 bench/idle_cpu.py [APP [BARE-WINDOW]]
       (or: bench/run.sh idle, which builds both)
"""
import collections
import json
import shutil
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, private_user_folders  # noqa: E402

APP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "app", "PlugDock")
BARE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "bench", "bench", "bench_bare_window")
SETTLE_SECONDS = float(os.environ.get("IDLE_SETTLE_SECONDS", "10"))
WINDOW_SECONDS = float(os.environ.get("IDLE_WINDOW_SECONDS", "60"))
GOAL_RATIO = 1.1
OUR_THREADS = "vanto-"
SCENE = os.environ.get("IDLE_SCENE") == "1"
MASCOTS = os.path.join(ROOT, "tests", "fixtures", "mascots")
# (id, name, mascot, motion, installed bundle folder and identifier or None)
SCENE_PRODUCTS = [
    ("bromvex-2", "Bromvex 2", "walker", "walk", ("Bromvex 2.vst3", "com.vanto-audio.bromvex2")),
    ("zirplon", "Zirplon", "flyer", "fly", ("Zirplon.vst3", "com.vanto-audio.zirplon")),
    ("bromvex-lite", "Bromvex Lite", "walker", "walk", None),
]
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


def thread_switches(pids):
    """{(pid, tid): (name, context switches so far)} for every thread of the processes."""
    found = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/status") as f:
                    status = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
                name = status["Name"].strip()
                switches = int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])
                found[(pid, int(tid))] = (name, switches)
            except (OSError, KeyError, ValueError):
                pass
    return found


def snapshot(pids):
    return {pid: ticks(pid) for pid in pids}, thread_switches(pids)


def cpu_spent(before, after):
    return sum(after[p] - before[p] for p in before if before[p] is not None and after.get(p) is not None)


def wakeups_by_name(before, after):
    """Wake-ups per thread name over the window, summed over threads of the same name."""
    counts = collections.Counter()
    for key, (name, switches) in after.items():
        if key in before:
            counts[name] += switches - before[key][1]
    return counts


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


class Running:
    """One program under its own X server."""

    def __init__(self, program, title, prepare=None):
        self.program, self.title, self.prepare = program, title, prepare

    def __enter__(self):
        base, folders = private_user_folders()
        if self.prepare:
            self.prepare(folders)
        self.x = XSession().__enter__()
        self.process = subprocess.Popen([self.program], env=self.x.env(**folders),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def wait_shown(self):
        self.x.wait_for_window(self.title, timeout=120)

    def __exit__(self, *exc):
        try:
            self.process.terminate()
            self.process.wait(timeout=60)
        finally:
            self.x.__exit__(*exc)


def report(label, cpu, reference, wakeups, seconds):
    print(f"  {label}: {cpu} / {reference} ticks = {100.0 * cpu / reference:.3f} % of one core")
    for name, count in sorted(wakeups.items(), key=lambda item: -item[1]):
        ours = "  (ours)" if name.startswith(OUR_THREADS) else ""
        print(f"      {name:<20} {count / seconds:8.2f} wake-ups/s{ours}")


def main():
    for path in (APP, BARE):
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: bench/run.sh idle builds it")

    with Running(APP, "VANTO Plugdock", with_scene if SCENE else None) as app, Running(BARE, "Bare JUCE window") as bare:
        app.wait_shown()
        bare.wait_shown()
        time.sleep(SETTLE_SECONDS)  # the page has loaded; WebKit's clean-up after it is over

        app_pids, bare_pids = process_tree(app.process.pid), process_tree(bare.process.pid)
        busy = subprocess.Popen([sys.executable, "-c", BUSY_LOOP % WINDOW_SECONDS])
        busy_before = ticks(busy.pid)
        app_before, bare_before = snapshot(app_pids), snapshot(bare_pids)
        began = time.monotonic()
        time.sleep(WINDOW_SECONDS)  # the measuring window itself
        app_after, bare_after = snapshot(app_pids), snapshot(bare_pids)
        seconds = time.monotonic() - began
        busy_after = ticks(busy.pid)
        busy.wait()

    reference = max(1, (busy_after or busy_before) - busy_before)
    app_cpu, bare_cpu = cpu_spent(app_before[0], app_after[0]), cpu_spent(bare_before[0], bare_after[0])
    app_wakeups = wakeups_by_name(app_before[1], app_after[1])
    bare_wakeups = wakeups_by_name(bare_before[1], bare_after[1])
    ours_waking = {n: c for n, c in app_wakeups.items() if n.startswith(OUR_THREADS) and c > 0}

    print(("live scene" if SCENE else "idle") + f", {SETTLE_SECONDS:.0f} s to {SETTLE_SECONDS + WINDOW_SECONDS:.0f} s after both windows show, "
          f"side by side; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    report(f"Plug Dock ({len(app_pids)} processes)", app_cpu, reference, app_wakeups, seconds)
    report("bare JUCE 7 window", bare_cpu, reference, bare_wakeups, seconds)
    ratio = app_cpu / max(1, bare_cpu)
    print(f"  CPU ratio Plug Dock / bare window: {ratio:.2f} (goal {GOAL_RATIO} or less)")
    print(f"  wake-ups/s, all threads: Plug Dock {sum(app_wakeups.values()) / seconds:.1f}, "
          f"bare window {sum(bare_wakeups.values()) / seconds:.1f}")
    print("  our own threads while idle: " + ("none woke" if not ours_waking else
          ", ".join(f"{n} {c / seconds:.2f}/s" for n, c in ours_waking.items())))


if __name__ == "__main__":
    main()
