"""The page's size request against the real program under a real X server: a script in the page
(through the test build's page probe) calls the native function "setEditorSize" over the web view's
own message channel, as JUCE's front-end library does, and the window's content area takes the
clamped size. Independent of what the page itself shows.

Usage: test_editor_size.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import sys
import time
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]


def invoke(name, *params):
    """A page script that sends one native call the way the front-end library does."""
    return ("window.__JUCE__.postMessage(JSON.stringify({eventId: '__juce__invoke', payload: "
            f"{{name: {json.dumps(name)}, params: {json.dumps(list(params))}, resultId: 9000}}}})); return true;")


class EditorSize(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def send_until(self, window, scripts, expected, timeout=90):
        """Sends the calls, again every few seconds, until the window has the expected size: the
        page asks for its own size once while it boots, and that request may land after ours."""
        end = time.monotonic() + timeout
        while True:
            for script in scripts:
                self.page.run(script)
            resend = min(end, time.monotonic() + 5)
            while True:
                seen = self.x.geometry(window)
                if seen == expected or time.monotonic() > resend:
                    break
                time.sleep(0.1)
            if seen == expected or time.monotonic() > end:
                return seen

    def position(self, window):
        out = self.x.run("xwininfo", "-id", str(window)).stdout
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])

    def test_size_requests_are_clamped_and_applied_to_the_content_area(self):
        window = self.start()
        self.page.wait_for("return !!(window.__JUCE__ && window.__JUCE__.postMessage);", what="the page's channel")
        self.assertEqual(self.x.geometry(window), (560, 640))
        position = self.position(window)

        steps = [
            ([invoke("setEditorSize", 100, 5000)], (320, 2400)),
            # One argument changes nothing; text is read as an integer (no number: 0, hence 320).
            ([invoke("setEditorSize", 900), invoke("setEditorSize", "wide", "700")], (320, 700)),
            ([invoke("setEditorSize", -5, 2401.9)], (320, 2400)),
            # Numbers beyond any int, as the page's JSON.stringify writes them (2e20 as 21 digits):
            # held inside int before the clamp, never wrapped or converted out of range.
            ([invoke("setEditorSize", 2e20, 1e300)], (2400, 2400)),
            ([invoke("setEditorSize", -1e300, "-99999999999999999999")], (320, 320)),
        ]
        for scripts, expected in steps:
            self.assertEqual(self.send_until(window, scripts, expected), expected)
            self.assertEqual(self.position(window), position, "the window moved")

        # A request right before the close: the program ends cleanly whether or not its resize
        # message is still on its way.
        self.page.run(invoke("setEditorSize", 700, 700))
        self.assertLess(self.close_and_wait(window), 10.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
