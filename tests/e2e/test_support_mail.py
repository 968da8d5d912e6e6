""""contactSupport" in the real program with a mail program that stays open (a stand-in xdg-email
first in PATH): the window is not held while the opener is watched. A call the page makes right
after it is answered first; "contactSupport" answers true once the opener has outlived its bound,
and false at once for an opener that fails.

Usage: test_support_mail.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import os
import sys
import time
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]

# Sends "contactSupport" and right after it "getPluginVersion" over the web view's channel, as the
# front-end library does, and answers the two completions in the order they came, each with the
# milliseconds since the calls went out.
BOTH_CALLS = """
const ids = { 900001: "contactSupport", 900002: "getPluginVersion" };
const seen = [];
const started = performance.now();
const both = new Promise((resolve) => {
  window.__JUCE__.backend.addEventListener("__juce__complete", ({ promiseId, result }) => {
    if (!(promiseId in ids) || seen.length === 2) return;
    seen.push([ids[promiseId], result, Math.round(performance.now() - started)]);
    if (seen.length === 2) resolve();
  });
});
for (const [resultId, name] of Object.entries(ids))
  window.__JUCE__.postMessage(JSON.stringify({ eventId: "__juce__invoke",
                                               payload: { name, params: [], resultId: Number(resultId) } }));
await both;
return seen;
"""


def alive(pid):
    """Running, not ended and waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def gone(pid):
    return not os.path.exists(f"/proc/{pid}")


class SupportMail(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def write_opener(self):
        """An xdg-email that records its arguments and pid, then ends with 3 when the file "fail"
        exists, else stays until the test writes to the fifo "release"."""
        self.bin = os.path.join(self.base, "bin")
        os.makedirs(self.bin)
        self.release = os.path.join(self.base, "release")
        os.mkfifo(self.release)
        script = os.path.join(self.bin, "xdg-email")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    f"echo $$ >> '{self.base}/pids'\n"
                    f"printf '%s\\n' \"$@\" >> '{self.base}/addresses'\n"
                    f"[ -e '{self.base}/fail' ] && exit 3\n"
                    f"read line < '{self.release}'\n")
        os.chmod(script, 0o755)
        self.folders["PATH"] = self.bin + ":" + os.environ["PATH"]

    def lines(self, name):
        with open(os.path.join(self.base, name)) as f:
            return f.read().split()

    def test_a_mail_program_that_stays_open_does_not_hold_the_window(self):
        self.write_opener()
        window = self.start()
        self.page.wait_for("return !!(window.__JUCE__ && window.__JUCE__.backend);", what="the page's channel")

        seen = self.page.run(BOTH_CALLS, timeout=60)
        sys.stderr.write(f"completions (name, answer, ms after the calls): {json.dumps(seen)}\n")
        self.assertEqual([name for name, _, _ in seen], ["getPluginVersion", "contactSupport"],
                         "the call after \"contactSupport\" waited for the mail program's verdict")
        self.assertEqual([answer for _, answer, _ in seen], ["1.0.0", True])

        addresses = self.lines("addresses")
        self.assertEqual(len(addresses), 1)
        self.assertTrue(addresses[0].startswith("mailto:support@vanto-audio.com?subject=VANTO%20Plugdock%201.0.0%20("))
        opener = int(self.lines("pids")[0])
        self.assertTrue(alive(opener), "the mail program did not stay open")

        open(os.path.join(self.base, "fail"), "w").close()
        seen = self.page.run(BOTH_CALLS, timeout=60)
        sys.stderr.write(f"with an opener that fails: {json.dumps(seen)}\n")
        self.assertEqual(sorted(answer for _, answer, _ in seen if answer is not True and answer is not False), ["1.0.0"])
        self.assertEqual([answer for name, answer, _ in seen if name == "contactSupport"], [False])

        with open(self.release, "w") as f:
            f.write("go\n")
        end = time.monotonic() + 30
        while not gone(opener) and time.monotonic() < end:
            time.sleep(0.1)
        self.assertTrue(gone(opener), "the mail program was left a zombie")
        self.assertLess(self.close_and_wait(window), 5.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
