"""The keyboard reaches the page of the real program without a click, under a window manager: when
the window shows, the web view inside it has the keyboard focus, so the first Tab moves into the
page and Return on the Help button opens the help dialog; when another window has taken the focus
and the window is activated again, the keys go to the page again. Keys only, never the pointer.

Usage: test_keyboard_focus.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import os
import subprocess
import sys
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]

# The focused element of the page as a short name in `name`: "body", an id, or tag and classes.
FOCUSED = """
const e = document.activeElement;
const name = !e || e === document.body ? 'body'
  : e.id ? '#' + e.id : [e.tagName.toLowerCase(), ...e.classList].join('.');
"""
# Bound on the Tab presses it takes to reach the Help button: every focusable element of the page.
MOST_TABS = 60


class KeyboardFocus(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.start_window_manager()

    def focused(self):
        return self.page.run(FOCUSED + "return name;")

    def page_has_focus(self, wanted, what):
        self.page.wait_for(f"return document.hasFocus() === {json.dumps(wanted)};", what=what)

    def press(self, key):
        """Presses a key as the keyboard does: it goes to whichever window has the focus."""
        self.x.run("xdotool", "key", key)

    def tab(self):
        """Presses Tab and answers the element the focus moved to (a Tab the page never sees fails)."""
        before = self.focused()
        self.press("Tab")
        return self.page.wait_for(FOCUSED + f"return name !== {json.dumps(before)} ? name : null;",
                                  timeout=30, what=f"the focus moving on from {before} with Tab")

    def other_window(self):
        """Opens another program's window, which the window manager gives the focus; answers its process."""
        other = subprocess.Popen(["xmessage", "-name", "other", "-geometry", "300x100+700+100", "another window"],
                                 env=self.x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        return other

    def test_the_keyboard_reaches_the_page_when_shown_and_when_activated(self):
        window = self.start()
        self.page.wait_for("return window.__vantoUiAlive === true", what="the page's start-up")
        self.page_has_focus(True, "the page having the keyboard focus after start")
        self.assertEqual(self.focused(), "body")

        # The first Tab already moves into the page; Tab by Tab the focus reaches the Help button.
        path = [self.tab()]
        self.assertNotEqual(path[0], "body")
        while path[-1] != "#helpBtn":
            self.assertLess(len(path), MOST_TABS, f"no Help button on the way: {path}")
            path.append(self.tab())
        self.press("Return")
        self.page.wait_for("return document.getElementById('helpBackdrop').classList.contains('open')"
                           " && document.activeElement.id === 'helpClose';", what="the help dialog opened by Return")
        self.press("Escape")
        self.page.wait_for("return !document.getElementById('helpBackdrop').classList.contains('open')"
                           " && document.activeElement.id === 'helpBtn';", what="the help dialog closed by Escape")

        # Another window takes the focus; activated again, the window hands the keys to the page again.
        self.other_window()
        self.page_has_focus(False, "the page losing the focus to another window")
        self.x.run("xdotool", "windowactivate", "--sync", str(window))
        self.page_has_focus(True, "the page having the keyboard focus after the window's activation")
        self.assertNotEqual(self.tab(), "#helpBtn")
        self.x.screenshot(os.path.join(OUTPUT, "keyboard-focus.png"), window)
        self.assertLess(self.close_and_wait(window), 5.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
