"""Mascots of products whose id is not ASCII, in the real program's web view: the page shows
"/mascots/zirplön.svg", WebKitGTK asks the resource provider for the percent-encoded path
(/mascots/zirpl%C3%B6n.svg) and the provider serves the cached file. An escaped way out of the
cache folder still gets nothing.

Usage: test_mascot_names.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import os
import sys
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
PRODUCT = "zirpl\u00f6n"
MASCOT = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#5d8a4a"/></svg>'


def load_image(path):
    """A page script that loads an image and answers its natural width (0 when it fails)."""
    return ("return await new Promise((done) => { const i = new Image();"
            " i.onload = () => done(i.naturalWidth); i.onerror = () => done(0);"
            f" i.src = {json.dumps(path)}; }});")


class MascotNames(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        # A catalogue cached by an earlier run and the product's cached mascot: no host needed.
        os.makedirs(os.path.join(self.data, "mascots"))
        with open(os.path.join(self.data, "mascots", PRODUCT + ".svg"), "w", encoding="utf-8") as f:
            f.write(MASCOT)
        with open(os.path.join(self.data, "registry-cache.json"), "w", encoding="utf-8") as f:
            json.dump({"fetchedAt": "2026-12-01T10:00:00.000+01:00",
                       "catalog": {"products": [{"id": PRODUCT, "name": "Zirpl\u00f6n", "latest": {"stable": "1.0.0"}}]}}, f, ensure_ascii=False)

    def test_a_non_ascii_product_id_gets_its_mascot(self):
        window = self.start()
        row = f'.prow[data-id="{PRODUCT}"]'
        shown = self.page.wait_for(
            f"const img = document.querySelector({json.dumps(row + ' .pmascot img')});"
            " return img && img.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.src] : null;",
            what="the product's mascot image")
        self.assertGreater(shown[0], 0)
        self.assertIn("/mascots/zirpl%C3%B6n.svg", shown[1], "the web view asks for the encoded path")

        # The same file asked with its escapes written by hand, and escaped ways out of the folder.
        self.assertGreater(self.page.run(load_image("/mascots/zirpl%c3%b6n.svg")), 0)
        for path in ("/mascots/%2E%2E/registry-cache.json", "/mascots/..%2Fregistry-cache.json",
                     "/banners/%2E%2E%2Fmascots%2Fzirpl%C3%B6n.svg", "/mascots/zirpl%C3%B6n.svg%00.png"):
            self.assertEqual(self.page.run(load_image(path)), 0, path)
        leaked = self.page.run("try { const r = await fetch('/mascots/%2E%2E/registry-cache.json');"
                               " return r.ok ? await r.text() : null; } catch (e) { return null; }")
        self.assertIsNone(leaked)

        os.makedirs(OUTPUT, exist_ok=True)
        self.x.screenshot(os.path.join(OUTPUT, "mascot-names.png"), window)
        self.assertLess(self.close_and_wait(window), 10.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
