"""Waits until the program's page reports itself ready through the page probe of test and demo
builds (app/WebBrowserComponent8PageProbe.h): booted, the catalogue listed, its images settled and
painted. Ends with status 0 then; 1 with a message when the program ends first or the bound passes.

Usage: wait-for-page.py PROBE-FOLDER PROGRAM-PID BOUND-SECONDS
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from page_probe import PageError, PageProbe  # noqa: E402

READY = """
if (window.__vantoUiAlive !== true || document.documentElement.classList.contains('boot')) return false;
if (!document.querySelector('#list .prow')) return false;
if (![...document.images].every((i) => i.complete)) return false;
await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
return true;
"""


def running(pid):
    """Whether the process exists and has not ended (an unreaped child counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main(folder, pid, bound):
    probe = PageProbe(folder)
    end = time.monotonic() + bound
    while time.monotonic() < end:
        if not running(pid):
            print("Plug Dock ended before its page was ready (is another copy open?); no screenshot taken.",
                  file=sys.stderr)
            return 1
        try:
            if probe.run(READY, timeout=max(1.0, min(10.0, end - time.monotonic()))):
                return 0
        except PageError:
            pass  # no page yet, or its answer is still on the way
        time.sleep(0.2)
    print(f"Plug Dock's page did not report itself ready within {bound:g} s; no screenshot taken.", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), float(sys.argv[3])))
