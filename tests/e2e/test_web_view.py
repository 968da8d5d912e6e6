"""The real program's web view under a real X server: the page comes from the resource provider,
renders under its content security policy, reaches the host through native functions, keeps its data
in the data folder, and a close right after start ends everything at once.

Usage: test_web_view.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import subprocess
import sys
import time
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
# The frame fills the 560 x 640 window. Its paper tone shows only once the page is revealed with the
# host's white theme; before that the stage is transparent over a black ground, and an error box
# would cover everything in near-black.
FRAME_PAPER = (0xF4, 0xF5, 0xF7)
PAPER_POINT = (8, 300)                 # the frame's left margin beside the list, in window coordinates
FRAME_EDGES = ((0, 300), (559, 300))   # its 1px border, left and right
BORDER_TONES = ((0xA6, 0xAC, 0xB6), (0xA9, 0xB0, 0xBA))  # high contrast, and high contrast at low DPI
LOGO_BOX = (470, 20, 60, 24)           # x, y, width, height inside the word mark's letters
# Tries what the page's content security policy forbids: a script of its own, and loads from
# another address. The page notes which of the policy's directives refused what.
BREACH_THE_POLICY = """
window.__policyBreaches = [];
document.addEventListener('securitypolicyviolation', (e) => window.__policyBreaches.push(e.effectiveDirective));
const away = 'https://elsewhere.example';
const fails = async (attempt) => { try { await attempt(); return false; } catch (e) { return true; } };
const script = document.createElement('script');
script.textContent = 'window.__inlineRan = true;';
document.head.append(script);
const image = await new Promise((done) => {
  const i = new Image(); i.onload = () => done(false); i.onerror = () => done(true); i.src = away + '/picture.png';
});
return { inline: window.__inlineRan !== true, fetch: await fails(() => fetch(away + '/data')),
         import: await fails(() => import(away + '/module.mjs')), image, ownFile: (await fetch('/vanto-logo.svg')).ok };
"""
REFUSED = {"inline": True, "fetch": True, "import": True, "image": True, "ownFile": True}
BREACHED = ["connect-src", "img-src", "script-src"]


def pixel(image, x, y):
    out = subprocess.run(["convert", image, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split(","))


def dark_fraction(image, box):
    x, y, w, h = box
    out = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray",
                          "-threshold", "50%", "-format", "%[fx:1-mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def close_to(actual, expected, tolerance=6):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class WebView(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)

    def wait_for_paper(self, window, shot, timeout):
        end = time.monotonic() + timeout
        while True:
            self.x.screenshot(shot, window)
            colour = pixel(shot, *PAPER_POINT)
            if close_to(colour, FRAME_PAPER) or time.monotonic() > end:
                return colour
            time.sleep(0.5)

    def window_property(self, window, name):
        return self.x.run("xprop", "-id", str(window), name).stdout

    def test_page_is_served_rendered_and_answered(self):
        window = self.start()
        self.assertEqual(self.x.geometry(window), (560, 640))

        # Minimise and close only: no resizing, no maximising.
        actions = self.window_property(window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_MINIMIZE", actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", actions)
        self.assertNotIn("_NET_WM_ACTION_FULLSCREEN", actions)
        motif = self.window_property(window, "_MOTIF_WM_HINTS").split("=", 1)[1].split(",")
        functions = int(motif[1], 0)
        self.assertEqual(functions & (2 | 16), 0, "resize or maximise allowed")
        self.assertEqual(functions & (8 | 32), 8 | 32, "minimise or close missing")

        shot = os.path.join(OUTPUT, "web-view.png")
        self.page.wait_for("return window.__vantoBootOk === true", what="the page's start-up reporting itself")
        # The start-up is alive after its first state refresh, which needs the host's "getState".
        if self.page.run("return window.__JUCE__.initialisationData.__juce__functions.includes('getState')"):
            self.page.wait_for("return window.__vantoUiAlive === true", what="the page's first state refresh")
        self.assertIsNone(self.page.run("const box = document.getElementById('booterr');"
                                        " return box ? box.textContent : null;"), "the boot guard showed an error")
        # The page's policy holds in WebKitGTK too: the page above loaded under it, and nothing else loads.
        self.assertEqual(self.page.run(BREACH_THE_POLICY), REFUSED)
        breached = self.page.wait_for(
            "const d = [...new Set(window.__policyBreaches.map((d) => d.replace(/-(elem|attr)$/, '')))].sort();"
            f" return d.length >= {len(BREACHED)} ? d : null;", what="the policy's reports")
        self.assertEqual(breached, BREACHED)
        frame = self.page.run("const r = document.querySelector('.plugin').getBoundingClientRect();"
                              " return [r.left, r.top, r.width, r.height];")
        self.assertEqual(frame, [0, 0, 560, 640])

        paper = self.wait_for_paper(window, shot, timeout=60)
        self.assertTrue(close_to(paper, FRAME_PAPER),
                        f"the frame shows {paper}, not its white paper: not revealed, not themed or covered (see {shot})")
        for edge in FRAME_EDGES:
            self.assertTrue(any(close_to(pixel(shot, *edge), tone) for tone in BORDER_TONES),
                            f"no frame border at {edge} (see {shot})")
        self.assertGreater(dark_fraction(shot, LOGO_BOX), 0.3, "the logo from the resource provider is missing")

        web_data = os.path.join(self.data, "WebView2")
        self.assertTrue(os.path.isdir(web_data) and os.listdir(web_data), "the web view keeps no data in WebView2")

        helpers = children_of(self.app.pid)
        self.assertTrue(helpers, "the web view runs no helper processes")
        self.assertLess(self.close_and_wait(window), 5.0)
        end = time.monotonic() + 10
        while any(alive(p) for p in helpers) and time.monotonic() < end:
            time.sleep(0.1)
        self.assertFalse([p for p in helpers if alive(p)], "web view helper processes outlived the program")

    def test_start_clears_stale_files_and_close_right_after_start_ends_at_once(self):
        update = os.path.join(self.data, "update")
        staging = os.path.join(self.data, "downloads")
        for folder, names in ((update, ["Setup.EXE", "old.pkg", "notes.txt", "sub/x.exe"]),
                              (staging, ["a.exe", "a.exe.part", "sub/keep"])):
            for name in names:
                os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                open(os.path.join(folder, name), "w").close()

        window = self.start()
        self.assertLess(self.close_and_wait(window), 5.0, "closing must not wait on any time limit")

        self.assertEqual(sorted(os.listdir(update)), ["notes.txt", "sub"])
        self.assertTrue(os.path.isfile(os.path.join(update, "sub", "x.exe")))
        self.assertEqual(os.listdir(staging), ["sub"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
