"""The real program under a real X server: start, one instance only, log header, close.

Usage: test_app_lifecycle.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import subprocess
import sys
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
STARS = b"*" * 58


class AppLifecycle(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def log_bytes(self):
        with open(os.path.join(self.data, "logs", "manager.log"), "rb") as f:
            return f.read()

    def test_starts_keeps_one_instance_and_closes(self):
        window = self.start()
        os.makedirs(OUTPUT, exist_ok=True)
        self.x.screenshot(os.path.join(OUTPUT, "app-started.png"), window)

        self.assertEqual(self.x.geometry(window), (560, 640))
        self.assertTrue(self.log_bytes().startswith(b"\r\n" + STARS + b"\r\nVANTO Plugdock 1.0.0 ("))
        self.assertEqual(self.log_bytes().count(STARS), 1)

        second = self.launch()
        try:
            self.assertEqual(second.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            second.kill()
            self.fail("a second start did not end at once")
        self.assertEqual(self.log_bytes().count(STARS), 1, "the second start wrote a log header")
        self.assertIsNone(self.app.poll(), "the first instance must keep running")
        self.assertEqual(len(self.x.find_windows(self.TITLE)), 1)

        self.assertLess(self.close_and_wait(window), 5.0, "closing an idle window must not wait on any limit")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
