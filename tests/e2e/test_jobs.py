"""A product's installer job through the real program's page under a real X server, against the
local HTTPS host: a row's "Download" delivers the signed installer into the user's Downloads
folder, a host that answers 404 ends with its error in the row after three attempts, and closing
the window during a download ends the program promptly with the job logged as cancelled, also
while the host sends nothing at all; Cancel ends such a download too, and closing the window while
the host trickles the catalogue ends the program without waiting for the refresh.

Usage: test_jobs.py APP XCLOSE OUTPUT-FOLDER
"""
import filecmp
import json
import os
import sys
import time
import unittest

from local_host import LocalHost
from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
PRODUCT = "zirplon"
DONE_TEXT = "Saved to Downloads. Double-click the installer in the Explorer window, then come back here."
NOT_DELIVERED = "The server did not deliver the file (status 404)"

ROW = """
const row = [...document.querySelectorAll('#list .prow')].find((r) => r.dataset.id === %s);
if (!row) return null;
const span = row.querySelector('.pmeta span');
const next = row.nextElementSibling;
return { meta: span ? span.textContent : null, warn: !!span && span.classList.contains('warn'),
         busy: row.classList.contains('busy'), selected: row.classList.contains('on'),
         card: !!next && next.classList.contains('pcard-wrap'),
         button: (row.querySelector('.pstate .pbtn') || {}).textContent || null };
""" % json.dumps(PRODUCT)


class Jobs(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        self.host = LocalHost(os.path.join(self.base, "host")).start()
        self.downloads = os.path.join(self.folders["HOME"], "Downloads")
        self.file_name, self.file_path, self.served = self.host.installer(PRODUCT)

    def tearDown(self):
        self.host.stop()
        super().tearDown()

    def row_when(self, condition, what, timeout=60):
        try:
            return self.page.wait_for(f"const r = (() => {{ {ROW} }})(); return r && ({condition}) ? r : null;",
                                      timeout=timeout, what=what)
        except AssertionError as e:
            raise AssertionError(f"{e}; the row shows {self.page.run(ROW)}") from None

    def start_download(self):
        window = self.start()
        self.row_when("r.button === 'Download'", "the product's row from the catalogue", timeout=90)
        self.focus_page(window)
        self.click_element(window, f'#list .prow[data-id="{PRODUCT}"] .pstate .pbtn')
        return window

    def log_lines(self):
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                return [line for line in f.read().splitlines() if line.startswith("[install] ")]
        except OSError:
            return []

    def test_download_delivers_the_signed_installer_into_downloads(self):
        window = self.start_download()
        row = self.row_when(f"r.meta === {json.dumps(DONE_TEXT)}", "the done text in the row", timeout=120)
        self.assertFalse(row["warn"])
        self.assertFalse(row["busy"])
        delivered = os.path.join(self.downloads, self.file_name)
        self.assertTrue(os.path.isfile(delivered), f"nothing in {self.downloads}: {os.listdir(self.folders['HOME'])}")
        self.assertTrue(filecmp.cmp(delivered, self.served, shallow=False))
        self.assertIn(self.file_path, self.host.requests())
        self.close_and_wait(window)

    def test_a_host_answering_404_ends_with_its_error_after_three_attempts(self):
        self.host.change_route(self.file_path, status=404, bodyFile=None)
        window = self.start_download()
        row = self.row_when(f"r.meta === {json.dumps(NOT_DELIVERED)} && !r.busy", "the host's error in the row",
                            timeout=120)
        self.assertTrue(row["warn"])
        self.assertTrue(row["selected"])
        self.assertTrue(row["card"])
        self.assertEqual(self.host.requests().count(self.file_path), 3)
        self.assertFalse(os.path.exists(os.path.join(self.downloads, self.file_name)))
        self.close_and_wait(window)

    def test_closing_the_window_during_a_download_cancels_it(self):
        # A slow transfer: 64 bytes a second keeps the download running while the window closes.
        self.host.change_route(self.file_path, trickleBytes=64, trickleIntervalMs=1000)
        window = self.start_download()
        self.row_when("r.busy && r.meta && r.meta.startsWith('Downloading')", "the running download in the row")
        end = time.monotonic() + 60
        while self.file_path not in self.host.requests() and time.monotonic() < end:
            time.sleep(0.1)
        self.assertIn(self.file_path, self.host.requests())

        self.assertLess(self.close_and_wait(window), 15.0)
        self.assertTrue(any(line.startswith(f"[install] {PRODUCT} ") and " cancelled: Cancelled" in line
                            for line in self.log_lines()), "\n".join(self.log_lines()))
        self.assertFalse(os.path.exists(os.path.join(self.downloads, self.file_name)))


    # ---- hosts that hold their answers back: every wait ends ----

    def wait_for_request(self, path):
        end = time.monotonic() + 60
        while path not in self.host.requests() and time.monotonic() < end:
            time.sleep(0.1)
        self.assertIn(path, self.host.requests())

    def left_behind(self):
        """Unfinished files anywhere in the user's folders: transfers' .part files, temporary files."""
        found = []
        for top in (self.folders["HOME"], self.folders["XDG_DATA_HOME"]):
            for folder, _, files in os.walk(top):
                found += [os.path.join(folder, f) for f in files if f.endswith(".part") or "_temp" in f]
        return found

    def log_text(self):
        with open(self.log_file, encoding="utf-8", errors="replace") as f:
            return f.read()

    def test_cancel_while_the_host_sends_nothing_ends_the_download(self):
        self.host.change_route(self.file_path, silent=True)
        window = self.start_download()
        self.wait_for_request(self.file_path)
        self.row_when("r.busy && r.button === 'Cancel'", "the Cancel button of the running download")
        self.click_element(window, f'#list .prow[data-id="{PRODUCT}"] .pstate .pbtn')
        # The shipped stall limit is half a minute: the row must not wait for it.
        self.row_when("!r.busy && r.meta === 'Cancelled'", "the cancelled download in the row", timeout=20)
        self.assertEqual(self.left_behind(), [])
        self.close_and_wait(window)

    def test_closing_the_window_while_the_host_sends_nothing_ends_the_program(self):
        self.host.change_route(self.file_path, silent=True)
        window = self.start_download()
        self.wait_for_request(self.file_path)

        self.close_and_wait(window)
        log = self.log_text()
        self.assertNotIn("killing thread", log)
        self.assertTrue(log.rstrip().splitlines()[-1].startswith(f"[install] {PRODUCT} ")
                        and log.rstrip().endswith(" cancelled: Cancelled"), "\n".join(self.log_lines()))
        self.assertEqual(self.left_behind(), [])
        self.assertFalse(os.path.exists(os.path.join(self.downloads, self.file_name)))

    def test_closing_the_window_while_the_host_trickles_the_catalogue_ends_the_program(self):
        # Just above any speed floor: the whole catalogue would take about half an hour.
        catalog = "/registry/v1/catalog.json"
        route = self.host.routes()[catalog]
        padded = os.path.join(self.host.folder, "catalog-padded.json")
        with open(route["bodyFile"], "rb") as f, open(padded, "wb") as out:
            body = f.read()
            out.write(body + b" " * (200 * 1024 - len(body)))
        self.host.change_route(catalog, bodyFile=padded, trickleBytes=101, trickleIntervalMs=1000)
        window = self.start()
        self.wait_for_request(catalog)

        self.close_and_wait(window)
        log = self.log_text()
        self.assertNotIn("killing thread", log)
        self.assertEqual(self.log_lines(), [])
        self.assertEqual(self.left_behind(), [])
        self.assertFalse(os.path.exists(os.path.join(self.data, "registry-cache.json")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
