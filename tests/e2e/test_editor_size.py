"""The page's size request against the real program under a real X server: a script in the page
calls the native function "setEditorSize" through the web view's own message channel, and the
window's content area takes the clamped size.

Usage: test_editor_size.py APP XCLOSE OUTPUT-FOLDER PAGE-SCRIPT-MODULE
"""
import os
import sys
import time
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT, MODULE = sys.argv[1:5]

# Each step sends one call the way JUCE's front-end library does, then waits until the page's own
# view has the size the step expects before the next step is sent.
PAGE_SCRIPT = """
(function () {
  let nextId = 9000;
  const call = (name, params) => window.__JUCE__.postMessage(JSON.stringify(
      { eventId: "__juce__invoke", payload: { name: name, params: params, resultId: nextId++ } }));
  const steps = [
    { send: [100, 5000], until: [320, 2400] },
    { send: [900], then: ["wide", "700"], until: [320, 700] },
    { send: [-5, 2401.9], until: [320, 2400] },
  ];
  const run = (i) => {
    if (i >= steps.length) return;
    const step = steps[i];
    call("setEditorSize", step.send);
    if (step.then) call("setEditorSize", step.then);
    const wait = () => {
      if (window.innerWidth === step.until[0] && window.innerHeight === step.until[1]) { document.title = "step " + i; run(i + 1); }
      else setTimeout(wait, 50);
    };
    wait();
  };
  run(0);
})();
"""


class EditorSize(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.script = os.path.join(self.base, "page-script.js")
        with open(self.script, "w") as f:
            f.write(PAGE_SCRIPT)

    def launch(self):
        import subprocess
        env = self.x.env(**self.folders, GTK_MODULES=os.path.abspath(MODULE), PLUGDOCK_E2E_SCRIPT=self.script)
        return subprocess.Popen([self.APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_for_geometry(self, window, expected, timeout=60):
        end = time.monotonic() + timeout
        while True:
            seen = self.x.geometry(window)
            if seen == expected or time.monotonic() > end:
                return seen
            time.sleep(0.1)

    def test_size_requests_are_clamped_and_applied_to_the_content_area(self):
        window = self.start()
        self.assertEqual(self.x.geometry(window), (560, 640))
        position = self.position(window)

        for expected in ((320, 2400), (320, 700), (320, 2400)):
            self.assertEqual(self.wait_for_geometry(window, expected), expected)
            self.assertEqual(self.position(window), position, "the window moved")

        # Closing right after the last request: the program ends cleanly whether or not a resize
        # message is still on its way.
        self.assertLess(self.close_and_wait(window), 10.0)

    def position(self, window):
        out = self.x.run("xwininfo", "-id", str(window)).stdout
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
