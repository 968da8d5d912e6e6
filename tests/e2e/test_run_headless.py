"""The README's first command without a display: the screenshot is taken only once the page
reports itself ready, and the command fails with a clear message, and without a picture, when the
program ends first (another copy open) or its page never gets ready.

Usage: test_run_headless.py APP XCLOSE OUTPUT-FOLDER   (APP is not used: the command builds its own)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

_, XCLOSE, OUTPUT = sys.argv[1:4]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def headless_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "PLUGDOCK_PAGE_PROBE")}
    env.update(extra)
    return env


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


class RunHeadless(unittest.TestCase):
    def setUp(self):
        os.makedirs(OUTPUT, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="plugdock-headless-")
        self.demo = os.path.join(self.folder, "demo")
        self.screenshot = os.path.join(self.folder, "screenshot.png")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def session(self, program_body, **env):
        """One demo session with a stand-in program; answers (exit status, output)."""
        program = os.path.join(self.folder, "program")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n" + program_body)
        os.chmod(program, 0o755)
        with open(self.screenshot, "w") as f:
            f.write("an old picture")
        done = subprocess.run(["bash", "tests/support/run-isolated.sh", "bash", "scripts/demo-session.sh", program, self.demo],
                              cwd=ROOT, env=headless_env(**env), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=600)
        return done.returncode, done.stdout + done.stderr

    def test_a_program_that_ends_at_once_fails_without_a_picture(self):
        # As a second copy does: it ends quietly, with exit code 0.
        status, output = self.session("exit 0\n")
        self.assertNotEqual(status, 0, output)
        self.assertIn("Plug Dock ended before its page was ready", output)
        self.assertFalse(os.path.exists(self.screenshot), "an old or black picture was left as the result")

    def test_a_page_that_never_gets_ready_fails_within_the_bound(self):
        pid_file = os.path.join(self.folder, "pid")
        status, output = self.session(f"echo $$ > '{pid_file}'\nexec sleep 600\n", PLUGDOCK_READY_TIMEOUT="3")
        self.assertNotEqual(status, 0, output)
        self.assertIn("did not report itself ready within 3 s", output)
        self.assertFalse(os.path.exists(self.screenshot))
        with open(pid_file) as f:
            self.assertFalse(alive(int(f.read())), "the program was left running")

    def test_the_run_command_saves_the_picture_of_a_ready_page(self):
        started = time.time()
        log_path = os.path.join(OUTPUT, "run-headless.log")
        with open(log_path, "w") as log:
            status = subprocess.run(["bash", "scripts/run.sh"], cwd=ROOT, env=headless_env(), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT, timeout=1700).returncode
        with open(log_path) as log:
            output = log.read()
        self.assertEqual(status, 0, output[-2000:])
        picture = os.path.join(ROOT, "build", "screenshot.png")
        self.assertGreaterEqual(os.path.getmtime(picture), started - 1)
        shutil.copy(picture, os.path.join(OUTPUT, "run-headless.png"))
        # The window with the listed catalogue, not a black or empty screen.
        colours = subprocess.run(["identify", "-format", "%k", picture], capture_output=True, text=True, check=True).stdout
        self.assertGreater(int(colours), 50)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
