"""The page's visibility follows the real program's window under a window manager: minimised or
withdrawn, the page is hidden (document.visibilityState "hidden", so WebKit stops painting it);
restored, it is visible again and paints.

Usage: test_window_visibility.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import sys
import unittest

from test_web_view import FRAME_PAPER, PAPER_POINT, close_to, pixel
from xsession import ProgramTestCase, wait_until

APP, XCLOSE, OUTPUT = sys.argv[1:4]

# How the window is hidden and how it is brought back, each with xdotool.
CASES = [
    {"hide": "windowminimize", "show": "windowactivate"},
    {"hide": "windowminimize", "show": "windowmap"},
    {"hide": "windowunmap", "show": "windowmap"},
]


RECORD_CHANGES = ("window.__visibilitySeen = [];"
                  " document.addEventListener('visibilitychange',"
                  " () => window.__visibilitySeen.push(document.visibilityState));"
                  " return true;")


class WindowVisibility(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.start_window_manager()

    def visibility_becomes(self, state):
        self.page.wait_for(f"return window.__visibilitySeen.includes({state!r}) && document.visibilityState === {state!r};",
                           what=f"the page's visibility becoming {state}")
        self.page.run("window.__visibilitySeen = []; return true;")

    def test_page_visibility_follows_the_window(self):
        window = self.start()
        self.page.wait_for("return window.__vantoBootOk === true", what="the page's start-up reporting itself")
        self.page.wait_for("return document.visibilityState === 'visible';", what="the page visible at start")
        self.page.run(RECORD_CHANGES)

        for case in CASES:
            with self.subTest(**case):
                self.x.run("xdotool", case["hide"], str(window))
                self.visibility_becomes("hidden")
                self.x.run("xdotool", case["show"], str(window))
                self.visibility_becomes("visible")

        # Shown again, the page paints again.
        shot = os.path.join(OUTPUT, "visibility-restored.png")
        painted = wait_until(lambda: close_to(self.shot_pixel(window, shot), FRAME_PAPER), "the restored page's paint",
                             fail=False)
        self.assertTrue(painted, f"the restored window shows {pixel(shot, *PAPER_POINT)}, not the page (see {shot})")
        self.assertLess(self.close_and_wait(window), 5.0)

    def shot_pixel(self, window, shot):
        self.x.screenshot(shot, window)
        return pixel(shot, *PAPER_POINT)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
