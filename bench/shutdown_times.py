"""How long the real program takes to end after its close box while the download host holds its
answers back, and how long Cancel takes to end a download then: medians of ROUNDS runs each.

  close, silent host:    a download whose host took the request and sends nothing
  close, trickling host: the first catalogue refresh, its host sending 101 bytes a second
  cancel, silent host:   from the click on Cancel to the row's cancelled state

Not a test (no limits are asserted): run it with bench/shutdown-times.sh, which uses the test
build (build/asan, the local host compiled in) inside the tests' private namespaces.
Usage: shutdown_times.py APP XCLOSE OUTPUT-FOLDER [ROUNDS]
"""
import json
import os
import statistics
import sys
import tempfile
import time

from test_jobs import PRODUCT, Jobs
from xsession import _STILL_AND_HIT

ROUNDS = int(sys.argv[4]) if len(sys.argv) > 4 else 5


class Timing(Jobs):
    def runTest(self):
        pass

    def pad_catalogue(self):
        catalog = "/registry/v1/catalog.json"
        route = self.host.routes()[catalog]
        padded = os.path.join(self.host.folder, "catalog-padded.json")
        with open(route["bodyFile"], "rb") as f, open(padded, "wb") as out:
            body = f.read()
            out.write(body + b" " * (200 * 1024 - len(body)))
        self.host.change_route(catalog, bodyFile=padded, trickleBytes=101, trickleIntervalMs=1000)
        return catalog

    def close_seconds(self, window):
        started = time.monotonic()
        self.x.run(self.XCLOSE, str(window))
        code = self.app.wait(timeout=120)
        took = time.monotonic() - started
        if code != 0:
            raise RuntimeError(f"exit code {code}")
        return took

    def close_during_silent_download(self):
        self.host.change_route(self.file_path, silent=True)
        window = self.start_download()
        self.wait_for_request(self.file_path)
        return self.close_seconds(window)

    def close_during_trickling_refresh(self):
        catalog = self.pad_catalogue()
        window = self.start()
        self.wait_for_request(catalog)
        return self.close_seconds(window)

    def cancel_during_silent_download(self):
        self.host.change_route(self.file_path, silent=True)
        window = self.start_download()
        self.wait_for_request(self.file_path)
        self.row_when("r.busy && r.button === 'Cancel'", "the Cancel button")
        selector = f'#list .prow[data-id="{PRODUCT}"] .pstate .pbtn'
        centre = self.page.wait_for(_STILL_AND_HIT.replace("SELECTOR", json.dumps(selector)), what="the Cancel button")
        started = time.monotonic()
        self.click(window, *centre)
        self.row_when("!r.busy && (r.meta === 'Cancelled' || r.warn)", "the row's final state", timeout=60)
        took = time.monotonic() - started
        self.close_seconds(window)
        return took


def measure(name):
    case = Timing()
    case.program_output = tempfile.mkdtemp(prefix="plugdock-timing-")
    case.setUp()
    try:
        return getattr(case, name)()
    finally:
        case.tearDown()


def main():
    for name in ("close_during_silent_download", "close_during_trickling_refresh", "cancel_during_silent_download"):
        times = [measure(name) for _ in range(ROUNDS)]
        print(f"{name.replace('_', ' ')}: median {statistics.median(times):.2f} s"
              f" (runs: {', '.join(f'{t:.2f}' for t in times)})", flush=True)


if __name__ == "__main__":
    main()
