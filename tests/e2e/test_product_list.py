"""The product list of the real program under a real X server: the catalogue comes from the local
HTTPS host, a user copy lies in the user's plug-in folder, and removing it through the detail card
deletes the bundle from disk and shows the host's sentence.

Usage: test_product_list.py APP XCLOSE OUTPUT-FOLDER
"""
import json
import os
import re
import sys
import time
import unittest

from local_host import LocalHost
from page_probe import PageError
from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
BUILD = os.path.dirname(os.path.dirname(os.path.abspath(OUTPUT)))

ROWS = """
return [...document.querySelectorAll('#list .plist-scroll > *')].map((n) => {
  if (n.matches('.psect')) return n.textContent;
  if (!n.matches('.prow')) return null;
  const t = (s) => { const e = n.querySelector(s); return e ? e.textContent : null; };
  const img = n.querySelector('.pmascot img');
  return [n.dataset.id, t('.pname'), t('.pmeta span'), t('.pver'), t('.pstate button') || t('.pok'),
          !!img && img.complete && img.naturalWidth > 0];
}).filter((x) => x !== null);
"""
CARD = """
const w = document.querySelector('#list .pcard-wrap.open');
if (!w) return null;
const t = (s) => { const e = w.querySelector(s); return e ? e.textContent : null; };
return { kicker: t('.id-kicker'), rows: [...w.querySelectorAll('.id-body .insrow')].map((r) => r.textContent),
         question: t('.pcard-ask .q'), note: t('.pcard-ask .qsub'), msg: t('.pcard-msg'),
         warn: !!w.querySelector('.pcard-msg.warn'),
         acts: [...w.querySelectorAll('.pcard-acts button')].map((b) => b.textContent) };
"""


def bundle_id_prefix():
    """The maker's bundle-identifier prefix that this build compiled in."""
    with open(os.path.join(BUILD, "generated", "BuildConfig.h"), encoding="utf-8") as f:
        return re.search(r'PLUGDOCK_BUNDLE_ID_PREFIX "([^"]*)"', f.read()).group(1)


def make_user_copy(home, file_name, bundle_id, name, version):
    bundle = os.path.join(home, ".vst3", file_name)
    os.makedirs(os.path.join(bundle, "Contents", "Resources"))
    with open(os.path.join(bundle, "Contents", "Info.plist"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
                f"  <key>CFBundleIdentifier</key><string>{bundle_id}</string>\n"
                f"  <key>CFBundleShortVersionString</key><string>{version}</string>\n</dict></plist>\n")
    with open(os.path.join(bundle, "Contents", "Resources", "moduleinfo.json"), "w", encoding="utf-8") as f:
        json.dump({"Name": name, "Version": version, "Factory Info": {"Vendor": "VANTO GmbH"},
                   "Classes": [{"CID": "0123456789ABCDEF0123456789ABCDEF", "Name": name}]}, f)
    return bundle


class ProductList(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        self.host = LocalHost(os.path.join(self.base, "host")).start()

    def tearDown(self):
        self.host.stop()
        super().tearDown()

    def rows_once(self, settled, timeout=90):
        """The list's group titles and rows once `settled` holds for them, else the last ones read."""
        end = time.monotonic() + timeout
        while True:
            try:
                rows = self.page.run(ROWS)
            except PageError:  # the page is not there yet
                rows = None
            if settled(rows) or time.monotonic() > end:
                return rows
            time.sleep(0.2)

    def test_catalogue_beside_a_user_copy_and_its_removal_through_the_card(self):
        bundle = make_user_copy(self.folders["HOME"], "Bromvex 2.vst3", bundle_id_prefix() + "bromvex2", "Bromvex 2", "2.0.0")
        window = self.start()

        expected = [
            "Installed",
            ["bromvex-2", "Bromvex 2", "Tape-warm saturation with a grin", "2.0.0", "Download", True],
            "Not owned",
            ["zirplon", "Zirplon", "Shimmering delays that take off", "1.4.0", "Download", True],
            ["bromvex-lite", "Bromvex Lite", "The small one, still loud", "0.9.0-beta.1 beta", "Download", True],
        ]
        self.assertEqual(self.rows_once(lambda rows: rows == expected), expected)
        self.assertEqual(self.page.text("#list .plist-kick"), "3 products")

        self.click_element(window, '#list .prow[data-id="bromvex-2"] .pname')
        card = self.page.wait_for(CARD, what="the open card")
        self.assertEqual(card["kicker"], "installed 2.0.0 · latest 2.1.0")
        self.assertEqual(card["rows"], ["01VST3 · User2.0.0"])
        self.assertEqual(card["acts"], ["Uninstall", "Learn more ↗"])

        self.click_element(window, "#list .pcard-acts .pbtn.risk")
        card = self.page.wait_for(f"const c = (() => {{ {CARD} }})(); return c && c.question ? c : null;",
                                  what="the remove question")
        self.assertEqual((card["question"], card["note"]), ("Remove Bromvex 2 from this PC?", None))
        self.assertTrue(os.path.isdir(bundle), "asking removes nothing")

        self.click_element(window, "#list .pcard-ask .pbtn.risk")
        card = self.page.wait_for(f"const c = (() => {{ {CARD} }})(); return c && c.msg && c.msg !== 'Removing…' ? c : null;",
                                  what="the host's answer in the card")
        self.assertEqual((card["msg"], card["warn"]), ("Bromvex 2 removed (1 copy)", False))
        self.assertFalse(os.path.exists(bundle))

        rows = self.rows_once(lambda rows: rows and rows[0] == "Not owned")
        self.assertEqual([r[0] for r in rows[1:]], ["bromvex-2", "zirplon", "bromvex-lite"])
        self.assertEqual(self.page.run(f"return (() => {{ {CARD} }})().kicker;"), "latest 2.1.0")
        self.close_and_wait(window)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
