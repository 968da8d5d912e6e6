"""The real program under a real X server: start, one instance only, log header, close.

Usage: test_app_lifecycle.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import shutil
import subprocess
import sys
import time
import unittest

from xsession import XSession, private_user_folders

APP, XCLOSE, OUTPUT = sys.argv[1:4]
TITLE = "VANTO Plugdock"
STARS = b"*" * 58


class AppLifecycle(unittest.TestCase):
    def setUp(self):
        self.base, self.folders = private_user_folders()
        self.log = os.path.join(self.folders["XDG_DATA_HOME"], "VANTO", "Plug Dock", "logs", "manager.log")
        self.x = XSession().__enter__()
        self.x.run(XCLOSE, "--prepare")
        self.app = None

    def tearDown(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.base, ignore_errors=True)

    def start(self):
        return subprocess.Popen([APP], env=self.x.env(**self.folders),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def log_bytes(self):
        with open(self.log, "rb") as f:
            return f.read()

    def test_starts_keeps_one_instance_and_closes(self):
        self.app = self.start()
        window = self.x.wait_for_window(TITLE, timeout=60)
        os.makedirs(OUTPUT, exist_ok=True)
        self.x.screenshot(os.path.join(OUTPUT, "app-started.png"), window)

        self.assertEqual(self.x.geometry(window), (560, 640))
        self.assertTrue(self.log_bytes().startswith(b"\r\n" + STARS + b"\r\nVANTO Plugdock 1.0.0 ("))
        self.assertEqual(self.log_bytes().count(STARS), 1)

        second = self.start()
        try:
            self.assertEqual(second.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            second.kill()
            self.fail("a second start did not end at once")
        self.assertEqual(self.log_bytes().count(STARS), 1, "the second start wrote a log header")
        self.assertIsNone(self.app.poll(), "the first instance must keep running")
        self.assertEqual(len(self.x.find_windows(TITLE)), 1)

        started = time.monotonic()
        self.x.run(XCLOSE, str(window))
        self.assertEqual(self.app.wait(timeout=30), 0)
        self.assertLess(time.monotonic() - started, 5.0, "closing an idle window must not wait on any limit")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
