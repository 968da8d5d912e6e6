"""scripts/wait-for-page.py, which tells the README's first command when to take its picture, waits
for what the README promises: the refreshed catalogue listed and its images loaded. The host is slow
and the catalogue refresh takes seconds, and until it has ended the page lists only the installed
copy that no catalogue knows yet; ready, the page shows the demo's three products with their
mascots, the notice's banner and the update offer.

Usage: test_page_ready.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import subprocess
import sys
import unittest

from local_host import LocalHost
from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CATALOGUE = "/registry/v1/catalog.json"

# What the page shows at the moment the script reports it ready, as the picture would show it.
SHOWN = """
const visible = (id) => { const e = document.getElementById(id); return !!e && !e.hidden; };
return {
  rows: [...document.querySelectorAll('#list .prow')].map((r) => r.dataset.id).sort(),
  rowImages: [...document.querySelectorAll('#list .prow')].filter((r) => r.querySelector('img')).length,
  banner: visible('banner') && document.getElementById('bannerImg').naturalWidth > 0,
  updateOffer: visible('appUpd'),
  imagesLoaded: [...document.images].filter((i) => i.getAttribute('src')).every((i) => i.complete && i.naturalWidth > 0),
};
"""


class PageReady(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.host = LocalHost(os.path.join(self.base, "host"))
        # A slow host, each answer well within the program's time-outs: the refresh takes about 10 s.
        self.host.change_route(CATALOGUE, delayMs=1500)
        for path in self.host.routes():
            if path.startswith("/assets/mascots/"):
                self.host.change_route(path, delayMs=1500)
        self.host.start()
        # As in the demo: an older Bromvex 2 installed, which the page lists before the catalogue comes.
        contents = os.path.join(self.folders["HOME"], ".vst3", "Bromvex 2.vst3", "Contents")
        os.makedirs(contents)
        with open(os.path.join(contents, "Info.plist"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
                    '<key>CFBundleIdentifier</key><string>com.vanto-audio.bromvex2</string>'
                    '<key>CFBundleShortVersionString</key><string>2.0.3</string></dict></plist>')

    def tearDown(self):
        self.host.stop()
        super().tearDown()

    def test_ready_means_the_refreshed_catalogue_listed_with_its_images(self):
        window = self.start()
        waited = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "wait-for-page.py"), self.page.folder,
                                 str(self.app.pid), "300", self.data], capture_output=True, text=True, timeout=400)
        self.assertEqual(waited.returncode, 0, waited.stderr)
        shown = self.page.run(SHOWN)
        self.x.screenshot(os.path.join(OUTPUT, "page-ready.png"), window)
        self.assertIn(CATALOGUE, self.host.requests())
        self.assertEqual(shown, {"rows": ["bromvex-2", "bromvex-lite", "zirplon"], "rowImages": 3, "banner": True,
                                 "updateOffer": True, "imagesLoaded": True})
        self.assertLess(self.close_and_wait(window), 5.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
