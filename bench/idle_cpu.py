"""CPU use and wake-ups of the real program with its window open and idle, beside a bare JUCE window.

Starts the program and a bare JUCE 7 window of the same size side by side, each under its own
private Xvfb, waits until both windows show and the page has settled (WebKit tidies up after the
page loads for several seconds), then measures both over the same window of time:

- CPU time (user + system, /proc/<pid>/stat) of each process tree, against a busy loop that runs
  in the same window as the reference for "one core", so the figures hold on a loaded machine;
  the program's figure is also split by process (its own, and WebKit's web and network processes);
- wake-ups per second of every thread (voluntary + involuntary context switches,
  /proc/<pid>/task/<tid>/status), by thread name; the program's own workers are named "vanto-*".

JUCE 7's Linux windows run a display-refresh timer of their own, a floor that the program cannot
lower: the goal is the program at most 1.1 times the bare window, and none of our own threads
waking while idle.

The program is measured twice, each time beside a bare window of its own (only one instance may
run at a time): as it starts, where the day scene's fog and smoke step a few times a second and
WebKitGTK renders every step in software, and with reduced motion asked of GTK, where the scene
stands still and what remains is the program's own idle cost.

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


def cpu_by_process(before, after):
    """{pid: clock ticks spent over the window} for the processes alive at both ends."""
    return {p: after[p] - before[p] for p in before if before[p] is not None and after.get(p) is not None}


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return str(pid)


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


def report(label, measured, seconds):
    print(f"  {label} ({len(measured.processes)} processes): {measured.cpu:.3f} % of one core")
    if len(measured.processes) > 1:
        print("      of which " + ", ".join(f"{name} {share:.3f} %" for name, share in measured.processes))
    for name, count in sorted(measured.wakeups.items(), key=lambda item: -item[1]):
        ours = "  (ours)" if name.startswith(OUR_THREADS) else ""
        print(f"      {name:<20} {count / seconds:8.2f} wake-ups/s{ours}")


def with_reduced_motion(prepare):
    """Also asks for reduced motion (GTK's gtk-enable-animations, which WebKitGTK turns into the
    page's prefers-reduced-motion): the scene then stands still, and what is left is the program's
    own idle cost."""
    def prepare_still(folders):
        if prepare:
            prepare(folders)
        settings = os.path.join(folders["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.ini"), "w", encoding="utf-8") as f:
            f.write("[Settings]\ngtk-enable-animations=0\n")
    return prepare_still


class Measured(collections.namedtuple("Measured", "processes wakeups")):
    """One process tree over the measuring window: [(name, CPU in per cent of one core)] with the
    tree's first process first, and wake-ups by thread name."""

    @property
    def cpu(self):
        return sum(share for _, share in self.processes)


def measure_beside_bare(program, title, prepare):
    """Runs the program and a bare window side by side; answers (seconds, [Measured for the program,
    Measured for the bare window]) over the measuring window."""
    with Running(program, title, prepare) as subject, Running(BARE, "Bare JUCE window") as bare:
        subject.wait_shown()
        bare.wait_shown()
        time.sleep(SETTLE_SECONDS)  # the page has loaded; WebKit's clean-up after it is over

        trees = [process_tree(subject.process.pid), process_tree(bare.process.pid)]
        names = {pid: process_name(pid) for tree in trees for pid in tree}
        busy = subprocess.Popen([sys.executable, "-c", BUSY_LOOP % WINDOW_SECONDS])
        busy_before = ticks(busy.pid)
        before = [snapshot(tree) for tree in trees]
        began = time.monotonic()
        time.sleep(WINDOW_SECONDS)  # the measuring window itself
        after = [snapshot(tree) for tree in trees]
        seconds = time.monotonic() - began
        busy_after = ticks(busy.pid)
        busy.wait()

    reference = max(1, (busy_after or busy_before) - busy_before)
    return seconds, [Measured([(names[pid], 100.0 * spent / reference) for pid, spent in cpu_by_process(b[0], a[0]).items()],
                              wakeups_by_name(b[1], a[1]))
                     for b, a in zip(before, after)]


def main():
    for path in (APP, BARE):
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: bench/run.sh idle builds it")

    # Only one program instance may run at a time, so each is measured beside a bare window of its own.
    scene = with_scene if SCENE else None
    subjects = [("Plug Dock", scene), ("Plug Dock, reduced motion", with_reduced_motion(scene))]
    print(("live scene" if SCENE else "idle") + f", {SETTLE_SECONDS:.0f} s to {SETTLE_SECONDS + WINDOW_SECONDS:.0f} s "
          f"after the windows show, each beside a bare JUCE 7 window; {os.cpu_count()} cores")
    summary = []
    for label, prepare in subjects:
        seconds, (subject, bare) = measure_beside_bare(APP, "VANTO Plugdock", prepare)
        print(f"{label}: load average {os.getloadavg()[0]:.1f}")
        report(label, subject, seconds)
        report("bare JUCE 7 window", bare, seconds)
        ours = {n: c for n, c in subject.wakeups.items() if n.startswith(OUR_THREADS) and c > 0}
        own = subject.processes[0][1] if subject.processes else 0.0
        floor = max(bare.cpu, 0.001)
        summary.append(f"  {label}: CPU {subject.cpu / floor:.2f} x the bare window (goal {GOAL_RATIO} or less), "
                       f"its main process alone {own / floor:.2f} x; "
                       f"wake-ups/s, all threads {sum(subject.wakeups.values()) / seconds:.1f} "
                       f"against {sum(bare.wakeups.values()) / seconds:.1f}; "
                       "our own threads " + ("never woke" if not ours else
                                             "woke: " + ", ".join(f"{n} {c / seconds:.2f}/s" for n, c in ours.items())))
    print("\n".join(summary))


if __name__ == "__main__":
    main()
