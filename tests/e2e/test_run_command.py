"""The README's first command under a real X server: it starts the local demo host and the program,
and the program shows the demo catalogue with its banner and creatures. Closing the window ends the
command and the host. The command runs APP, the test build's program (made for the same local host),
instead of building a demo program of its own.

Usage: test_run_command.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from page_probe import PageProbe
from xsession import WM_ATOMS, XSession

APP, XCLOSE, OUTPUT = sys.argv[1:4]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TITLE = "VANTO Plugdock"


class RunCommand(unittest.TestCase):
    def setUp(self):
        os.makedirs(OUTPUT, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="plugdock-run-")
        self.page = PageProbe(os.path.join(self.folder, "probe"))
        self.x = XSession().__enter__()
        self.x.intern_atoms(WM_ATOMS)
        self.log = open(os.path.join(OUTPUT, "run-command.log"), "w")
        self.command = subprocess.Popen(["bash", "scripts/run.sh"], cwd=ROOT, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        env=self.x.env(**self.page.env(), PLUGDOCK_DEMO_PROGRAM=APP),
                                        start_new_session=True)

    def tearDown(self):
        if self.command.poll() is None:
            os.killpg(self.command.pid, 9)
            self.command.wait()
        self.log.close()
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_demo_catalogue_banner_and_creatures_show(self):
        window = self.x.wait_for_window(TITLE, timeout=300)    # includes making the demo site
        rows = self.page.wait_for(
            "const rows = [...document.querySelectorAll('.prow')];"
            " return rows.length === 3 ? rows.map(r => [r.dataset.id, r.querySelector('.pmeta span').textContent,"
            " (r.querySelector('.pstate .pbtn, .pstate .pok') || {}).textContent]) : null;",
            timeout=120, what="the three demo products")
        by_id = {r[0]: r for r in rows}
        self.assertEqual(sorted(by_id), ["bromvex-2", "bromvex-lite", "zirplon"])
        self.assertEqual(by_id["bromvex-2"][2], "Download")       # installed 2.0.3, 2.1.0 offered
        self.assertEqual(self.page.text(f'.prow[data-id="bromvex-lite"] .pver'), "0.9.0-beta.1 beta")
        self.page.wait_for("const b = document.getElementById('banner'); return b && !b.hidden"
                           " && document.getElementById('bannerImg').naturalWidth > 0;", what="the banner")
        creatures = self.page.wait_for("return document.querySelectorAll('#display .being').length;",
                                       what="creatures in the display")
        self.assertGreaterEqual(creatures, 3)
        self.x.screenshot(os.path.join(OUTPUT, "run-command.png"), window)

        self.x.run(XCLOSE, str(window))
        self.assertEqual(self.command.wait(timeout=60), 0)
        with socket.socket() as s:
            self.assertNotEqual(s.connect_ex(("127.0.0.1", int(os.environ["PLUGDOCK_LOCAL_PORT"]))), 0,
                                "the demo host outlived the program")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
