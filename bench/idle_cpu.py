"""CPU use and wake-ups of the real program with its window open and idle, each figure beside a peer
that shows the same thing with less machinery, run side by side and in rounds:

- scene moving: the program beside its own page in a bare WebKitGTK window (GTK's main loop, no
  JUCE; bench/BareWebKitWindow.cpp), both showing the live scene of a cached catalogue;
- minimised: the same two, both windows minimised (a window manager runs in each X server);
- reduced motion: the program with reduced motion asked of GTK (the scene stands still) beside a
  bare JUCE 7 window of the same size (bench/BareWindow.cpp), JUCE's own idle floor on Linux.

Each program runs under its own private Xvfb with its own fresh user folders; program and peer are
pinned to the same two cores (IDLE_CORES, default the first two this process may use) and measured
over the same window of time, after the page has settled. CPU time is user + system of each process
tree (/proc/<pid>/stat), shown against a busy loop that runs in the same window as "one core";
wake-ups are the context switches of every thread, by thread name. Each round gives one ratio per
pair; the figure is the median of the rounds' ratios (IDLE_ROUNDS, default 3), printed with the load
average of each round, so it holds on a loaded machine. IDLE_PAIRS (e.g. "scene moving,reduced motion")
runs only the pairs named.

The live scene: the data folder holds a cached catalogue of three products with the sample mascots
(tests/fixtures/mascots), two of them installed, so a walker and a flyer move about the campfire
(timers at 110 ms and 90 ms, stepped CSS animations) beside a ghost. No network is needed.

Usage: python3 bench/idle_cpu.py [APP [BARE-JUCE-WINDOW [BARE-WEBKIT-WINDOW]]]
       (or: bench/run.sh idle, which builds all three)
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
BARE_WEBKIT = sys.argv[3] if len(sys.argv) > 3 else os.path.join(ROOT, "build", "bench", "bench", "bench_bare_webkit_window")
SETTLE_SECONDS = float(os.environ.get("IDLE_SETTLE_SECONDS", "10"))
WINDOW_SECONDS = float(os.environ.get("IDLE_WINDOW_SECONDS", "30"))
ROUNDS = int(os.environ.get("IDLE_ROUNDS", "3"))
CORES = ([int(c) for c in os.environ["IDLE_CORES"].split(",")] if os.environ.get("IDLE_CORES")
         else sorted(os.sched_getaffinity(0))[:2])
OUR_THREADS = "vanto-"
PROGRAM_TITLE = "VANTO Plugdock"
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
    """One program under its own X server with a window manager, pinned to CORES."""

    def __init__(self, program, title, prepare=None):
        self.program, self.title, self.prepare = program, title, prepare

    def __enter__(self):
        base, folders = private_user_folders()
        if self.prepare:
            self.prepare(folders)
        self.x = XSession().__enter__()
        pin = lambda: os.sched_setaffinity(0, CORES)  # noqa: E731
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.x.env(HOME=folders["HOME"]),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 60
        while "window id" not in self.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout:
            if time.monotonic() > end:
                raise RuntimeError("the window manager did not start")
            time.sleep(0.2)
        self.process = subprocess.Popen([self.program], env=self.x.env(**folders), preexec_fn=pin,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def wait_shown(self):
        self.window = self.x.wait_for_window(self.title, timeout=120)

    def minimise(self):
        self.x.run("xdotool", "windowminimize", str(self.window))

    def __exit__(self, *exc):
        try:
            self.process.terminate()
            self.process.wait(timeout=60)
        finally:
            self.wm.terminate()
            self.wm.wait(timeout=30)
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


def measure_pair(subject, peer, minimised):
    """Runs two programs side by side; answers (seconds, [Measured for each]) over the measuring window."""
    with Running(*subject) as first, Running(*peer) as second:
        first.wait_shown()
        second.wait_shown()
        if minimised:
            first.minimise()
            second.minimise()
        time.sleep(SETTLE_SECONDS)  # the page has loaded; WebKit's clean-up after it is over

        trees = [process_tree(first.process.pid), process_tree(second.process.pid)]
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


# (label, the program's set-up, the peer: (program, title, set-up), minimised, goal for the ratio)
PAIRS = [
    ("scene moving", with_scene, (BARE_WEBKIT, "Bare WebKitGTK window", with_scene), False, 1.05),
    ("minimised", with_scene, (BARE_WEBKIT, "Bare WebKitGTK window", with_scene), True, 1.5),
    ("reduced motion", with_reduced_motion(with_scene), (BARE, "Bare JUCE window", None), False, 1.05),
]
if os.environ.get("IDLE_PAIRS"):
    PAIRS = [pair for pair in PAIRS if pair[0] in os.environ["IDLE_PAIRS"].split(",")]


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def main():
    for path in (APP, BARE, BARE_WEBKIT):
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: bench/run.sh idle builds it")

    print(f"idle, {SETTLE_SECONDS:.0f} s to {SETTLE_SECONDS + WINDOW_SECONDS:.0f} s after the windows show; "
          f"program and peer side by side, pinned to cores {CORES}; {ROUNDS} rounds; {os.cpu_count()} cores")
    ratios = collections.defaultdict(list)
    for round_number in range(1, ROUNDS + 1):
        for label, prepare, peer, minimised, _ in PAIRS:
            seconds, (subject, other) = measure_pair((APP, PROGRAM_TITLE, prepare), peer, minimised)
            ratio = subject.cpu / max(other.cpu, 0.001)
            ratios[label].append(ratio)
            print(f"round {round_number}, {label}: load average {os.getloadavg()[0]:.1f}; ratio {ratio:.2f}")
            report("Plug Dock", subject, seconds)
            report(peer[1], other, seconds)
            ours = {n: c for n, c in subject.wakeups.items() if n.startswith(OUR_THREADS) and c > 0}
            if ours:
                print("      our own threads woke: " + ", ".join(f"{n} {c / seconds:.2f}/s" for n, c in ours.items()))

    print("summary (median of the rounds' ratios, CPU of the program's process tree against its peer's):")
    for label, _, peer, _, goal in PAIRS:
        value = median(ratios[label])
        verdict = "meets" if value <= goal else "misses"
        print(f"  {label:<15} {value:5.2f} x {peer[1]} ({verdict} the goal of {goal} or less; rounds: "
              + ", ".join(f"{r:.2f}" for r in ratios[label]) + ")")


if __name__ == "__main__":
    main()
