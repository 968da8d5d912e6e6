"""CPU use of the real program with its window open and idle, against one busy core.

Starts the program under a private Xvfb, waits until the page has booted, then counts the CPU time
(user + system, /proc/<pid>/stat) of the program and its web-view helper processes over 10 s. In
the same 10 s a busy loop runs as the reference for "one core", so the ratio holds on a loaded
machine too. Goal: under 0.5 % of one core.

A bare JUCE 7 window of the same size is measured the same way: JUCE 7's Linux windows run a
display-refresh timer of their own, a floor that the program cannot lower.

Usage: python3 bench/idle_cpu.py [APP [BARE-WINDOW]]
       (defaults: build/release/app/PlugDock, build/release/bench/bench_bare_window;
        or: cmake --build build/release --target bench_idle_cpu with -DPLUGDOCK_BUILD_BENCH=ON)
"""
import os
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


def measure(program, title, settle):
    """CPU ticks of a program's process tree over the window, and of a busy core in the same window."""
    base, folders = private_user_folders()
    with XSession() as x:
        app = subprocess.Popen([program], env=x.env(**folders), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            x.wait_for_window(title, timeout=60)
            time.sleep(settle)  # page loaded and booted; from here on nothing should run

            pids = process_tree(app.pid)
            busy = subprocess.Popen([sys.executable, "-c", BUSY_LOOP % WINDOW_SECONDS])
            before, busy_before = tree_ticks(pids), ticks(busy.pid)
            time.sleep(WINDOW_SECONDS)
            after, busy_after = tree_ticks(pids), ticks(busy.pid)
            busy.wait()
        finally:
            app.terminate()
            app.wait(timeout=30)
    return spent(before, after), max(1, (busy_after or busy_before) - busy_before), len(pids)


def main():
    for path in (APP, BARE):
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: configure with -DPLUGDOCK_BUILD_BENCH=ON and build target bench_idle_cpu")

    program, program_ref, processes = measure(APP, "VANTO Plugdock", SETTLE_SECONDS)
    bare, bare_ref, _ = measure(BARE, "Bare JUCE window", 2.0)
    program_percent = 100.0 * program / program_ref
    bare_percent = 100.0 * bare / bare_ref

    print(f"idle window, {WINDOW_SECONDS:.0f} s each, CPU ticks (user + system) against one busy core")
    print(f"  Plug Dock ({processes} processes): {program} / {program_ref} ticks = {program_percent:.3f} % of one core")
    print(f"  bare JUCE 7 window:             {bare} / {bare_ref} ticks = {bare_percent:.3f} % of one core")
    print(f"  Plug Dock above the bare window: {program_percent - bare_percent:.3f} % of one core")
    print(f"  goal: under {GOAL_PERCENT} % -> " + ("met" if program_percent < GOAL_PERCENT else "not met"))


if __name__ == "__main__":
    main()
