"""The real program when it cannot start: no display to open, or a data folder that cannot hold
its single-instance lock. Each says why on standard error (the folder in a message box too, where
one can be shown) and ends with a non-zero exit code; a second copy beside a running one still
ends quietly with 0.

Usage: test_start_problems.py APP XCLOSE OUTPUT-FOLDER
"""
import os
import subprocess
import sys
import time
import unittest

from xsession import ProgramTestCase

APP, XCLOSE, OUTPUT = sys.argv[1:4]
LOCK_NAME = "juceAppLock_VANTO Plugdock"


def unreachable_display():
    """A display name no X server answers: no socket of that number exists, and the test's
    private network hides the servers of other runs."""
    number = 4000
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class StartProblems(ProgramTestCase):
    APP, XCLOSE = APP, XCLOSE

    def launch_with_errors(self, **env):
        """Starts the program with its standard error in a file of its own; answers (process, file)."""
        errors = os.path.join(self.program_output, f"stderr-{len(os.listdir(self.program_output)) + 1}.log")
        with open(errors, "wb") as err:
            process = subprocess.Popen([self.APP], env=self.x.env(**self.folders, **env),
                                       stdout=subprocess.DEVNULL, stderr=err)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process, errors

    def errors_of(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_window_or_end(self, process, timeout=60):
        """The first window named like the program, or None once the process has ended."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            windows = self.x.find_windows(self.TITLE)
            if windows:
                return windows[0]
            if process.poll() is not None:
                return None
            time.sleep(0.2)
        self.fail(f"neither a window nor the program's end within {timeout} s")

    def end_code(self, process, what):
        try:
            return process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail(f"the program did not end {what}")

    def test_without_a_reachable_display_it_says_so_and_fails(self):
        display = unreachable_display()
        process, errors = self.launch_with_errors(DISPLAY=display)

        code = self.end_code(process, "without a display")
        self.assertGreater(code, 0, f"ended with {code} (a negative code is a signal): {self.errors_of(errors)}")
        self.assertIn(f"VANTO Plugdock cannot start: no display can be opened (DISPLAY={display}).",
                      self.errors_of(errors))
        self.assertFalse(os.path.exists(self.log_file), "a log was started")

    def make_unusable(self, case):
        """Leaves the data folder in a state that cannot hold the lock; answers the reason expected."""
        if case == "read-only folder":
            os.makedirs(self.data)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "plugdock-read-only", self.data], check=True)
            self.mounted.append(self.data)
            subprocess.run(["mount", "-o", "remount,ro", self.data], check=True)
            return "Read-only file system"
        if case == "dangling link":
            os.makedirs(os.path.dirname(self.data))
            os.symlink(os.path.join(self.base, "gone"), self.data)
            return "No such file or directory"
        if case == "folder in the lock's place":
            os.makedirs(os.path.join(self.data, LOCK_NAME))
            return "Is a directory"
        raise ValueError(case)

    def setUp(self):
        super().setUp()
        self.mounted = []

    def tearDown(self):
        # Before the base folder is removed: nothing may be left inside a read-only mount.
        for folder in self.mounted:
            subprocess.run(["umount", folder], check=False)
        super().tearDown()

    def use_fresh_data_home(self, name):
        """Points the program at a data home of its own for one case."""
        self.folders["XDG_DATA_HOME"] = os.path.join(self.base, name)
        os.makedirs(self.folders["XDG_DATA_HOME"])
        self.data = os.path.join(self.folders["XDG_DATA_HOME"], "VANTO", "Plug Dock")
        self.log_file = os.path.join(self.data, "logs", "manager.log")

    def test_a_data_folder_that_cannot_hold_the_lock_is_reported_and_fails(self):
        for number, case in enumerate(("read-only folder", "dangling link", "folder in the lock's place")):
            with self.subTest(case):
                self.use_fresh_data_home(f"data-{number}")
                reason = self.make_unusable(case)
                expected = (f'VANTO Plugdock cannot start: its data folder "{self.data}" cannot be used'
                            f' (lock file "{LOCK_NAME}": {reason}).')
                process, errors = self.launch_with_errors()

                box = self.wait_for_window_or_end(process)
                self.assertIsNotNone(box, f"ended with {process.returncode} and showed nothing: {self.errors_of(errors)}")
                os.makedirs(OUTPUT, exist_ok=True)
                self.x.screenshot(os.path.join(OUTPUT, f"start-problem-{number}.png"), box)
                self.assertNotEqual(self.x.geometry(box), (560, 640), "the main window opened, not a message box")
                self.assertIn(expected, self.errors_of(errors))

                self.x.run(self.XCLOSE, str(box))
                self.assertEqual(self.end_code(process, "when its message box was closed"), 1)
                self.assertFalse(os.path.exists(self.log_file), "a log was started")

    def test_without_a_display_an_unusable_data_folder_is_told_on_standard_error(self):
        reason = self.make_unusable("folder in the lock's place")
        display = unreachable_display()
        process, errors = self.launch_with_errors(DISPLAY=display)

        self.assertEqual(self.end_code(process, "without a display"), 1)
        told = self.errors_of(errors)
        self.assertIn(f'its data folder "{self.data}" cannot be used (lock file "{LOCK_NAME}": {reason}).', told)
        self.assertIn(f"no display can be opened (DISPLAY={display}).", told)

    def test_a_second_copy_beside_a_running_one_still_ends_quietly(self):
        window = self.start()
        second, errors = self.launch_with_errors(**self.page.env())

        self.assertEqual(self.end_code(second, "beside a running copy"), 0)
        self.assertNotIn("cannot start", self.errors_of(errors))
        self.assertEqual(len(self.x.find_windows(self.TITLE)), 1)
        self.assertLess(self.close_and_wait(window), 5.0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
