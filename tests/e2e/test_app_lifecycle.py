"""The real program under a real X server: start, one instance only, log header, close.

Usage: test_app_lifecycle.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import pwd
import shutil
import subprocess
import sys
import time
import unittest

from xsession import ProgramTestCase, private_user_folders

APP, XCLOSE, OUTPUT = sys.argv[1:4]
STARS = b"*" * 58


class AppLifecycle(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def log_bytes(self):
        with open(self.log_file, "rb") as f:
            return f.read()

    def test_starts_keeps_one_instance_and_closes(self):
        window = self.start()
        os.makedirs(OUTPUT, exist_ok=True)
        self.x.screenshot(os.path.join(OUTPUT, "app-started.png"), window)

        self.assertEqual(self.x.geometry(window), (560, 640))
        self.assertTrue(self.log_bytes().startswith(b"\r\n" + STARS + b"\r\nVANTO Plugdock 1.0.0 ("))
        self.assertEqual(self.log_bytes().count(STARS), 1)

        second = self.launch()
        try:
            self.assertEqual(second.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            second.kill()
            self.fail("a second start did not end at once")
        self.assertEqual(self.log_bytes().count(STARS), 1, "the second start wrote a log header")
        self.assertIsNone(self.app.poll(), "the first instance must keep running")
        self.assertEqual(len(self.x.find_windows(self.TITLE)), 1)

        self.assertLess(self.close_and_wait(window), 5.0, "closing an idle window must not wait on any limit")

    def wait_for_windows(self, count, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            windows = self.x.find_windows(self.TITLE)
            if len(windows) >= count:
                return windows
            time.sleep(0.2)
        self.fail(f"{count} windows named {self.TITLE!r} did not show within {timeout} s")

    def start_other_user(self, folders, *, preexec=None, program=None):
        process = self.spawn(program or self.APP, self.x.env(**folders), preexec_fn=preexec)
        self.others.append(process)
        return process

    def end_quietly(self, process):
        try:
            self.assertEqual(process.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("a second start of the same user did not end at once")

    def test_each_user_has_one_copy(self):
        """Another account (other user folders, then another uid) runs its own copy beside this
        one; a second start of that account still ends quietly."""
        self.others = []
        self.addCleanup(lambda: [p.kill() for p in self.others if p.poll() is None])
        self.start()

        other_base, other = private_user_folders()
        self.addCleanup(shutil.rmtree, other_base, True)
        beside = self.start_other_user(other)
        self.wait_for_windows(2)
        self.end_quietly(self.start_other_user(other))
        self.end_quietly(self.launch())
        self.assertIsNone(beside.poll(), "the other user's copy must keep running")
        self.assertEqual(len(self.x.find_windows(self.TITLE)), 2)

        # Another uid: JUCE's machine-wide lock file of the first user would shut it out.
        nobody = pwd.getpwnam("nobody")
        uid_base, uid_folders = private_user_folders()
        self.addCleanup(shutil.rmtree, uid_base, True)
        uid_folders.update(XDG_CACHE_HOME=os.path.join(uid_folders["HOME"], ".cache"),
                           XDG_RUNTIME_DIR=os.path.join(uid_base, "run"), USER="nobody", LOGNAME="nobody")
        os.mkdir(uid_folders["XDG_RUNTIME_DIR"], 0o700)
        os.chmod(uid_base, 0o755)
        # The build tree may lie where only its owner can enter (a checkout under a private folder):
        # the other uid starts the same program from a copy it can reach.
        program = shutil.copy2(self.APP, os.path.join(uid_base, "PlugDock"))
        for folder, _, _ in os.walk(uid_base):
            os.chown(folder, nobody.pw_uid, nobody.pw_gid)

        def as_nobody():
            os.setgroups([])
            os.setgid(nobody.pw_gid)
            os.setuid(nobody.pw_uid)

        self.start_other_user(uid_folders, preexec=as_nobody, program=program)
        self.wait_for_windows(3)
        self.end_quietly(self.start_other_user(uid_folders, preexec=as_nobody, program=program))
        self.assertEqual(len(self.x.find_windows(self.TITLE)), 3)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
