"""Waits until the program's page reports itself ready through the page probe of test and demo
builds (juce/web_browser/linux/PageProbe.h): booted, the catalogue refreshed and listed, its images
settled and painted. Ends with status 0 then; 1 with a message when the program ends first or the
bound passes.

The catalogue counts as refreshed once the program has written its cache file, which the refresh
does last, after the mascots and banners; as listed once the page shows the program's state as it
stands then: every row with the mascot the program now offers for it, the notice's banner.

Usage: wait-for-page.py PROBE-FOLDER PROGRAM-PID BOUND-SECONDS DATA-FOLDER
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from page_probe import PageError, PageProbe  # noqa: E402

CACHE_FILE = "registry-cache.json"

READY = """
if (window.__vantoUiAlive !== true || document.documentElement.classList.contains('boot')) return false;
const rows = [...document.querySelectorAll('#list .prow')];
if (!rows.length) return false;
// The program's state as it stands now, asked the way the page asks (JUCE's protocol), under a call
// number far beyond the page's own.
const state = await new Promise((done) => {
  const backend = window.__JUCE__.backend;
  const resultId = 1500000000 + Math.floor(Math.random() * 100000000);
  const listening = backend.addEventListener('__juce__complete', (answer) => {
    if (answer.promiseId !== resultId) return;
    backend.removeEventListener(listening);
    done(answer.result);
  });
  backend.emitEvent('__juce__invoke', { name: 'getState', params: [], resultId });
});
if (!state || state.catalogReady !== true) return false;
const products = new Map((state.products || []).map((p) => [p.id, p]));
for (const row of rows) {
  const p = products.get(row.dataset.id);
  const image = row.querySelector('img');
  if (!p || (p.mascot || '') !== (image ? image.getAttribute('src') : '')) return false;
}
if (state.notice && document.getElementById('banner').hidden) return false;
if (![...document.images].filter((i) => i.getAttribute('src')).every((i) => i.complete && i.naturalWidth > 0)) return false;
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


def main(folder, pid, bound, data):
    probe = PageProbe(folder)
    cache = os.path.join(data, CACHE_FILE)
    end = time.monotonic() + bound
    while time.monotonic() < end:
        if not running(pid):
            print("Plug Dock ended before its page was ready (is another copy open?); no screenshot taken.",
                  file=sys.stderr)
            return 1
        try:
            if os.path.isfile(cache) and probe.run(READY, timeout=max(1.0, min(10.0, end - time.monotonic()))):
                return 0
        except PageError:
            pass  # no page yet, or its answer is still on the way
        time.sleep(0.2)
    print(f"Plug Dock's page did not report itself ready within {bound:g} s; no screenshot taken.", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]))
