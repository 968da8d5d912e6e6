"""The scene of the real program under a real X server: the local HTTPS host serves the catalogue
with the sample mascots, the program caches them and serves them back to its page, and the page
draws the creatures with the mascot modules (each imported in a worker of its own, through the
resource provider, under the page's content security policy). Two products are installed and come
alive, one of them drawn by a module that tries to reach the host's native functions, the page's
document and the network (this host) and reaches none of them; the third, whose module arrives
broken, stands as a grey ghost showing its still image, and a real pointer on it shows its bubble.

Usage: test_scene.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import os
import subprocess
import sys
import time
import unittest

from local_host import LocalHost, TESTS
from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
MASCOTS = os.path.join(TESTS, "fixtures", "mascots")
INSTALLED = {  # product id: (bundle folder, bundle identifier, version)
    "bromvex-2": ("Bromvex 2.vst3", "com.vanto-audio.bromvex2", "2.1.0"),
    "zirplon": ("Zirplon.vst3", "com.vanto-audio.zirplon", "1.4.0"),
}
WALKER_BODY = (0x5D, 0x8A, 0x4A)  # colours of the sample mascots' drawings
FLYER_WING = (0x8E, 0xA3, 0xC2)

CREATURES = """
const beings = [...document.querySelectorAll('#display .being')];
if (beings.length !== 3) return null;
const sayOf = (b) => [...document.querySelectorAll('#display > .say')].find((s) => s.dataset.id === b.dataset.id);
return beings.map((b) => {
  const r = b.getBoundingClientRect();
  return { name: sayOf(b).querySelector('.say-name').textContent, cls: b.className,
           drawn: !!b.querySelector('.inner svg'), reached: b.querySelector('.inner svg')?.dataset.reached ?? null, image: b.querySelector('.inner img')?.getAttribute('src') || null,
           imageLoaded: !!b.querySelector('.inner img')?.naturalWidth, left: b.style.left,
           box: [r.left, r.top, r.width, r.height] };
});
"""


def colours_in(image, box, margin=6):
    """The set of colours inside `box` (x, y, width, height) of the image, widened by `margin`."""
    x, y, w, h = (int(round(v)) for v in box)
    x, y = max(0, x - margin), max(0, y - margin)
    out = subprocess.run(["convert", image, "-crop", f"{w + 2 * margin}x{h + 2 * margin}+{x}+{y}", "+repage",
                          "-depth", "8", "txt:-"], capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines()[1:]:
        hex_colour = line.split("#", 1)[1][:6]
        found.add(tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4)))
    return found


def shows(colours, colour, tolerance=6):
    return any(all(abs(a - b) <= tolerance for a, b in zip(c, colour)) for c in colours)


class Scene(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.host = LocalHost(os.path.join(self.base, "host"))
        self.host.change_route("/assets/mascots/bromvex-lite.mjs", bodyFile=os.path.join(MASCOTS, "broken.mjs"))
        # The walker's module reaches for this very host while it loads.
        hostile = os.path.join(self.base, "hostile.mjs")
        with open(os.path.join(MASCOTS, "hostile.mjs"), encoding="utf-8") as f:
            source = f.read().replace('"https://evil.example"', json.dumps(self.host.base))
        with open(hostile, "w", encoding="utf-8") as f:
            f.write(source)
        self.host.change_route("/assets/mascots/bromvex-2.mjs", bodyFile=hostile)
        # No banner: it would cover the display and its creatures.
        self.host.change_route(f"/assets/banners/{self.host.site['notice']}.svg", status=404, bodyFile=None)
        self.host.start()
        for folder, bundle_id, version in INSTALLED.values():
            contents = os.path.join(self.folders["HOME"], ".vst3", folder, "Contents")
            os.makedirs(contents)
            with open(os.path.join(contents, "Info.plist"), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
                        f'<key>CFBundleIdentifier</key><string>{bundle_id}</string>'
                        f'<key>CFBundleShortVersionString</key><string>{version}</string></dict></plist>')

    def tearDown(self):
        self.host.stop()
        super().tearDown()

    def test_the_creatures_are_drawn_live_and_still(self):
        window = self.start()
        creatures = self.page.wait_for(
            CREATURES.replace("return beings.map", "if (beings.filter((b) => b.querySelector('.inner svg')).length < 2"
                              " || !beings.some((b) => b.querySelector('.inner img')?.naturalWidth)) return null;"
                              " return beings.map"),
            timeout=90, what="two drawn creatures and one still image")
        by_name = {c["name"]: c for c in creatures}
        self.assertEqual(sorted(by_name), ["Bromvex 2", "Bromvex Lite", "Zirplon"])
        self.assertEqual(by_name["Bromvex 2"]["cls"], "being")
        self.assertEqual(by_name["Bromvex 2"]["reached"], "", "the mascot module reached beyond its drawing")
        # All this host was asked for is the catalogue and its files: nothing the module tried.
        self.assertEqual([p for p in self.host.requests() if not p.startswith(("/registry/", "/assets/"))], [])
        self.assertEqual(by_name["Zirplon"]["cls"], "being fly")
        ghost = by_name["Bromvex Lite"]
        self.assertEqual(ghost["cls"], "being ghost")
        self.assertFalse(ghost["drawn"])
        self.assertTrue(ghost["image"].startswith("/mascots/bromvex-lite.svg?v="), ghost["image"])
        for pid in ("bromvex-2", "zirplon", "bromvex-lite"):
            for ending in (".svg", ".mjs"):
                self.assertTrue(os.path.isfile(os.path.join(self.data, "mascots", pid + ending)), pid + ending)

        # The live ones move on their own; the ghost never does.
        moved = self.page.wait_for(
            "const b = [...document.querySelectorAll('#display .being')];"
            f" const before = {json.dumps({c['name']: c['left'] for c in creatures})};"
            " const sayOf = (e) => [...document.querySelectorAll('#display > .say')].find((s) => s.dataset.id === e.dataset.id);"
            " const now = Object.fromEntries(b.map((e) => [sayOf(e).querySelector('.say-name').textContent, e.style.left]));"
            " return now['Bromvex 2'] !== before['Bromvex 2'] && now['Zirplon'] !== before['Zirplon'] ? now : null;",
            timeout=30, what="the live creatures moving")
        self.assertEqual(moved["Bromvex Lite"], ghost["left"])

        shot = os.path.join(OUTPUT, "scene.png")
        now = {c["name"]: c for c in self.page.run(CREATURES)}
        self.x.screenshot(shot, window)
        self.assertTrue(shows(colours_in(shot, now["Bromvex 2"]["box"]), WALKER_BODY), f"no walker drawn in {shot}")
        self.assertTrue(shows(colours_in(shot, now["Zirplon"]["box"]), FLYER_WING), f"no flyer drawn in {shot}")

        # A real pointer on the ghost shows its bubble; a click selects its row.
        x, y, w, h = ghost["box"]
        self.x.run("xdotool", "mousemove", "--window", str(window), str(int(x + w / 2)), str(int(y + h / 2)))
        bubble = self.page.wait_for(
            "const s = [...document.querySelectorAll('#display .say.on')];"
            " return s.length === 1 ? [...s[0].querySelectorAll('.say-name, .say-meta')].map((e) => e.textContent) : null;",
            timeout=20, what="the ghost's bubble")
        self.assertEqual(bubble, ["Bromvex Lite", "The small one, still loud"])
        self.x.screenshot(os.path.join(OUTPUT, "scene-bubble.png"), window)
        self.click(window, x + w / 2, y + h / 2)
        self.page.wait_for("return document.querySelector('.prow.on')?.dataset.id === 'bromvex-lite';",
                           timeout=20, what="the ghost's product selected")
        self.assertLess(self.close_and_wait(window), 5.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
