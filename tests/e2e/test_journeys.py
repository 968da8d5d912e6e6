"""Whole journeys of a user through the real program under a real X server, against the local HTTPS
download host serving the demo site: real pointer clicks on the page's own buttons, outcomes checked
on disk, in the log and through the page.

Usage: test_journeys.py APP XCLOSE OUTPUT-FOLDER
"""
import hashlib
import json
import os
import subprocess
import sys
import time
import unittest

from local_host import LocalHost, TESTS
from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
DONE_TEXT = "Saved to Downloads. Double-click the installer in the Explorer window, then come back here."
INSTALLED_ID = "com.vanto-audio.bromvex2"


def row(product):
    return f'.prow[data-id="{product}"]'


class Journeys(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def setUp(self):
        super().setUp()
        os.makedirs(OUTPUT, exist_ok=True)
        self.host = LocalHost(os.path.join(self.base, "host")).start()
        self.home = self.folders["HOME"]
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.downloads)
        self.bundle = os.path.join(self.home, ".vst3", "Bromvex 2.vst3")
        contents = os.path.join(self.bundle, "Contents")
        os.makedirs(contents)
        with open(os.path.join(contents, "Info.plist"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
                    f'<key>CFBundleIdentifier</key><string>{INSTALLED_ID}</string>'
                    '<key>CFBundleShortVersionString</key><string>2.0.3</string></dict></plist>')

    def tearDown(self):
        self.host.stop()
        super().tearDown()

    # --- the page -------------------------------------------------------------------------------

    def start_with_catalogue(self):
        window = self.start()
        self.page.wait_for("return document.querySelectorAll('.prow').length === 3 && window.__vantoUiAlive === true",
                           what="three product rows")
        self.focus_page(window)
        return window

    def meta(self, product):
        return self.page.run(f"const m = document.querySelector('{row(product)} .pmeta span');"
                             " return m ? [m.textContent, m.classList.contains('warn')] : null;")

    def wait_meta(self, product, predicate, what, timeout=120):
        body = (f"const m = document.querySelector('{row(product)} .pmeta span');"
                " return m ? [m.textContent, m.classList.contains('warn')] : null;")
        end_text = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            end_text = self.page.run(body)
            if end_text and predicate(*end_text):
                return end_text
            time.sleep(0.2)
        self.fail(f"{what}: the row of {product} shows {end_text}")

    def shot(self, name, window):
        self.x.screenshot(os.path.join(OUTPUT, name), window)

    def log_text(self):
        with open(self.log_file, encoding="utf-8", errors="replace") as f:
            return f.read()

    def release_served_as(self, product, served_file):
        """The product's stable release now offers `served_file`, with its true size and digest."""
        name, path, _ = self.host.installer(product)
        with open(served_file, "rb") as f:
            data = f.read()
        index_file = os.path.join(self.host.folder, "files", f"{product}.json")
        with open(index_file, encoding="utf-8") as f:
            index = json.load(f)
        for release in index["releases"]:
            if release["channel"] == "stable":
                artifact = release["artifacts"][0]
                artifact["sha256"] = hashlib.sha256(data).hexdigest()
                artifact["size"] = len(data)
        with open(index_file + ".tmp", "w", encoding="utf-8") as f:
            json.dump(index, f)
        os.replace(index_file + ".tmp", index_file)
        self.host.change_route(path, bodyFile=served_file, status=200)

    def staged_files(self):
        staging = os.path.join(self.data, "downloads")
        return sorted(os.listdir(staging)) if os.path.isdir(staging) else []

    # --- journeys -------------------------------------------------------------------------------

    def test_download_delivers_the_verified_installer(self):
        window = self.start_with_catalogue()
        name, _, served = self.host.installer("zirplon")
        self.click_element(window, f"{row('zirplon')} .pstate .pbtn")
        self.wait_meta("zirplon", lambda text, warn: text == DONE_TEXT and not warn, "the done text")
        delivered = os.path.join(self.downloads, name)
        with open(delivered, "rb") as a, open(served, "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.assertIn("[install] zirplon 1.4.0 done: " + DONE_TEXT, self.log_text())
        self.shot("journey-download.png", window)

    def test_cancel_leaves_nothing_in_downloads(self):
        _, path, _ = self.host.installer("zirplon")
        # 64 bytes a second: the download is still running when Cancel lands, however loaded the machine.
        self.host.change_route(path, trickleBytes=64, trickleIntervalMs=1000)
        window = self.start_with_catalogue()
        self.click_element(window, f"{row('zirplon')} .pstate .pbtn")
        self.wait_meta("zirplon", lambda text, warn: text.startswith("Downloading"), "a running download")
        self.click_element(window, f"{row('zirplon')} .pstate .pbtn")   # now "Cancel"
        self.wait_meta("zirplon", lambda text, warn: text == "Cancelled", "the cancelled text")
        self.assertEqual(os.listdir(self.downloads), [])
        self.assertEqual(self.staged_files(), [])

    def test_host_faults_leave_nothing_unverified_and_say_why(self):
        name, path, served = self.host.installer("zirplon")
        size = os.path.getsize(served)
        other = os.path.join(self.base, "other-publisher.exe")
        subprocess.run(["bash", "-c", f'. "{TESTS}/support/code-signing-certs.sh";'
                        f' issue_cert "$PLUGDOCK_TEST_TLS_DIR" demo-other "/CN=Another Company Ltd" "$CODE_SIGNING_EXT";'
                        f' python3 "{TESTS}/support/make-test-pe.py" pe32plus "{other}.unsigned" 1234;'
                        f' sign_file "$PLUGDOCK_TEST_TLS_DIR/demo-other.crt" "$PLUGDOCK_TEST_TLS_DIR/demo-other.key"'
                        f' "{other}.unsigned" "{other}"'], check=True)
        window = self.start_with_catalogue()
        cases = [
            ("404", lambda: self.host.change_route(path, status=404),
             "The server did not deliver the file (status 404)"),
            ("cut mid-body", lambda: self.host.change_route(path, status=200, closeAfterBytes=size // 2),
             "The connection was lost during the download"),
            ("one byte short", lambda: self.host.change_route(path, closeAfterBytes=size - 1),
             "The connection was lost during the download"),
            # The final text: nothing tries again after the third attempt.
            ("wrong digest", lambda: self.wrong_digest("zirplon"),
             "Download damaged (checksum mismatch)"),
            ("other publisher", lambda: self.release_served_as("zirplon", other), None),
        ]
        for label, arrange, expected in cases:
            with self.subTest(label):
                self.host.set_routes({k: {m: v for m, v in r.items() if m != "closeAfterBytes"}
                                      for k, r in self.host.routes().items()})
                arrange()
                self.click_element(window, "#refreshBtn")
                self.page.wait_for("return document.getElementById('refreshBtn').textContent === 'Refresh'")
                self.click_element(window, f"{row('zirplon')} .pstate .pbtn")
                # The last case's warning stays in the row for a while: first see this job run.
                self.wait_meta("zirplon", lambda t, w: t.startswith("Downloading"), f"{label}: the download")
                text, warn = self.wait_meta("zirplon", lambda t, w: w, f"{label}: a warning", timeout=180)
                if expected:
                    self.assertEqual(text, expected)
                else:
                    self.assertTrue(text)
                self.assertEqual(os.listdir(self.downloads), [], label)
                self.assertEqual([f for f in self.staged_files() if f.endswith(".exe")], [], label)
        self.shot("journey-faults.png", window)

    def wrong_digest(self, product):
        index_file = os.path.join(self.host.folder, "files", f"{product}.json")
        with open(index_file, encoding="utf-8") as f:
            index = json.load(f)
        for release in index["releases"]:
            release["artifacts"][0]["sha256"] = "0" * 64
        with open(index_file + ".tmp", "w", encoding="utf-8") as f:
            json.dump(index, f)
        os.replace(index_file + ".tmp", index_file)

    def test_remove_the_installed_user_copy(self):
        window = self.start_with_catalogue()
        self.assertTrue(self.page.run(f"return document.querySelector('{row('bromvex-2')}') !== null"))
        self.click_element(window, row("bromvex-2"))
        self.click_element(window, ".pcard-acts .pbtn.risk")          # "Uninstall"
        self.click_element(window, ".pcard-ask .qrow .pbtn.risk")     # "Remove"
        self.page.wait_for("const m = document.querySelector('.pcard-msg');"
                           " return m && m.textContent !== 'Removing…' ? m.textContent : null;", what="the answer")
        self.assertFalse(os.path.exists(self.bundle))
        groups = self.page.wait_for(
            "const out = {}; let g = null; for (const e of document.querySelectorAll('.psect, .prow')) {"
            " if (e.classList.contains('psect')) g = e.textContent; else out[e.dataset.id] = g; }"
            " return out['bromvex-2'] === 'Not owned' ? out : null;", what="Bromvex 2 under Not owned")
        self.assertEqual(groups["bromvex-2"], "Not owned")

    def test_update_saves_the_installer_and_ends_the_program(self):
        window = self.start_with_catalogue()
        self.click_element(window, "#appUpd")
        self.page.wait_for("const b = document.getElementById('updGo'); return b && !b.hidden && b.offsetParent !== null;",
                           timeout=120, what="the ready update")
        self.assertEqual(self.page.text("#updGo"), "Save installer and close")
        self.click_element(window, "#updGo")
        self.assertEqual(self.app.wait(timeout=60), 0)
        manager = self.host.site["manager"]
        self.assertTrue(os.path.isfile(os.path.join(self.downloads, manager["filename"])))

    def test_dismissed_banner_stays_gone_after_a_restart(self):
        window = self.start_with_catalogue()
        self.page.wait_for("const b = document.getElementById('banner'); return b && !b.hidden;",
                           what="the banner")
        self.click_element(window, "#bannerX")
        self.page.wait_for("return document.getElementById('banner').hidden;", what="the banner gone")
        self.close_and_wait(window)
        self.start_with_catalogue()
        self.assertTrue(self.page.run("return document.getElementById('banner').hidden;"))
        with open(os.path.join(self.data, "dismissed-notices.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["dismissed"], [self.host.site["notice"]])

    def test_help_opens_and_escape_closes_it(self):
        window = self.start_with_catalogue()
        self.click_element(window, "#helpBtn")
        self.page.wait_for("return document.getElementById('helpBackdrop').classList.contains('open');",
                           what="the help dialog")
        self.assertEqual(self.page.run("return document.getElementById('helpMail').value;"), "support@vanto-audio.com")
        self.x.run("xdotool", "key", "Escape")   # to the focused window, as a keyboard would
        self.page.wait_for("return !document.getElementById('helpBackdrop').classList.contains('open');",
                           what="the help dialog closed")

    def test_offline_start_shows_the_cached_catalogue(self):
        window = self.start_with_catalogue()
        self.close_and_wait(window)
        self.host.stop()
        window = self.start_with_catalogue()
        self.click_element(window, "#refreshBtn")
        self.page.wait_for("return document.getElementById('refreshBtn').textContent === 'Refresh'"
                           " && !document.getElementById('refreshBtn').disabled;", what="the refresh to end")
        self.assertIsNone(self.page.run("return document.getElementById('booterr') ? 'box' : null;"))
        self.assertEqual(self.page.run("return document.querySelectorAll('.prow').length;"), 3)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
