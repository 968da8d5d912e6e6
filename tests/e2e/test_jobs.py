"""A product's installer job through the real program's page under a real X server, against the
local HTTPS host: a row's "Download" delivers the signed installer into the user's Downloads
folder, a host that answers 404 ends with its error in the row after three attempts, and closing
the window during a download ends the program promptly with the job logged as cancelled.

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
        # A slow transfer: 1 KiB every 200 ms keeps the download running while the window closes.
        self.host.change_route(self.file_path, trickleBytes=1024, trickleIntervalMs=200)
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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
