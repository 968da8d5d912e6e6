"""PlugDock.exe under wine64 on a private X server. Wine has no WebView2 runtime, so these are the
starts without a runtime (the loader DLL present, its environment refused) and without the loader
DLL: the window must open empty on its ground colour, do its start-up work and close cleanly.

Usage: test_program.py WINE-SH WINE-PREFIX PROGRAM.exe XCLOSE [unittest names...]
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from xsession import WM_ATOMS, XSession

WINE_SH, PREFIX, PROGRAM, XCLOSE = sys.argv[1:5]
TITLE = "VANTO Plugdock"
STARS = b"*" * 58
GROUND = "srgb(227,229,232)"   # #E3E5E8
CONTENT = (560, 640)


def data_folder():
    """The program's data folder inside the Wine prefix: the local application data folder of the
    prefix's user, "VANTO/Plug Dock"."""
    users = [u for u in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*"))
             if os.path.basename(u) != "Public" and os.path.isdir(os.path.join(u, "AppData", "Local"))]
    if len(users) != 1:
        raise AssertionError(f"expected one user in the Wine prefix, found {users}")
    return os.path.join(users[0], "AppData", "Local", "VANTO", "Plug Dock")


def write(path, content=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.x = XSession().__enter__()
        self.x.intern_atoms(WM_ATOMS)
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="plugdock-wine-")
        # The prefix is made on first use (wine.sh); its data folder is emptied for every test.
        self.assertEqual(self.run_wine("cmd", "/c", "exit 0"), 0)
        self.data = data_folder()
        shutil.rmtree(self.data, ignore_errors=True)

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def wine_env(self):
        return self.x.env(PLUGDOCK_WINE_GRAPHICS="x11")

    def run_wine(self, *args):
        return subprocess.run(["bash", WINE_SH, PREFIX, *args], env=self.wine_env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600).returncode

    def launch(self, program=PROGRAM):
        process = subprocess.Popen(["bash", WINE_SH, PREFIX, program], env=self.wine_env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(process)
        return process

    def start(self, program=PROGRAM):
        """Starts the program; answers (process, window) once its window shows."""
        process = self.launch(program)
        window = self.x.wait_for_window(TITLE, timeout=180)
        return process, window

    def pixel(self, window, x, y):
        shot = os.path.join(self.scratch, "window.png")
        self.x.screenshot(shot, window)
        return self.x.run("convert", shot, "-format", f"%[pixel:p{{{x},{y}}}]", "info:").stdout.strip()

    def assert_empty_window_on_ground(self, window):
        self.assertEqual(self.x.geometry(window), CONTENT)
        width, height = CONTENT
        for x, y in ((2, 2), (width // 2, height // 2), (width - 3, height - 3)):
            self.assertEqual(self.pixel(window, x, y), GROUND, f"pixel {x},{y}")

    def window_icons(self, window):
        """The icons the window gives X (_NET_WM_ICON): {(width, height): [ARGB pixels]}."""
        text = self.x.run("xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON").stdout
        values = [int(v) for v in text.split("=", 1)[1].split(",")] if "=" in text else []
        icons = {}
        while len(values) >= 2 and values[0] * values[1] > 0:
            width, height = values[:2]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        return icons

    def assert_window_shows_the_programs_icon(self, window):
        """The icon made from the logo: the logo's dark letters on a square of the page's ground colour."""
        icons = self.window_icons(window)
        self.assertTrue(icons, "the window has no icon")
        for size, pixels in icons.items():
            self.assertTrue(0xFFE3E5E8 in pixels, f"the {size} icon has no pixel of the ground colour")
            self.assertTrue(any(p >> 24 == 0xFF and (p & 0xFF) < 0x60 for p in pixels), f"the {size} icon has no dark letters")

    def close(self, process, window):
        """Sends WM_DELETE_WINDOW as a window manager's close box does; the program must end with 0."""
        self.x.run(XCLOSE, str(window))
        try:
            self.assertEqual(process.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after its window was closed")

    def log_bytes(self):
        with open(os.path.join(self.data, "logs", "manager.log"), "rb") as f:
            return f.read()

    def test_without_a_runtime_the_window_is_empty_keeps_one_instance_and_closes(self):
        process, window = self.start()
        self.assert_empty_window_on_ground(window)
        self.assert_window_shows_the_programs_icon(window)

        log = self.log_bytes()
        self.assertTrue(log.startswith(b"\r\n" + STARS + b"\r\nVANTO Plugdock 1.0.0 ("), log[:120])
        self.assertRegex(log, rb"\r\nLog started: \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m\r\n\r\n$",
                         "the program adds no line of its own when the web view has no runtime")

        second = self.launch()
        try:
            self.assertEqual(second.wait(timeout=120), 0)
        except subprocess.TimeoutExpired:
            self.fail("a second start did not end by itself")
        self.assertEqual(self.log_bytes().count(STARS), 1, "the second start wrote a log header")
        self.assertIsNone(process.poll(), "the first instance must keep running")
        self.assertEqual(len(self.x.find_windows(TITLE)), 1)

        self.close(process, window)
        self.assertEqual(self.log_bytes(), log, "closing writes no line")

    def test_stale_update_and_download_files_are_cleared_at_start(self):
        update = os.path.join(self.data, "update")
        staging = os.path.join(self.data, "downloads")
        for name in ("Setup.EXE", "old.pkg", "notes.txt", os.path.join("sub", "x.exe")):
            write(os.path.join(update, name))
        for name in ("a.exe", "a.exe.part", os.path.join("sub", "kept.txt")):
            write(os.path.join(staging, name))

        process, window = self.start()
        self.assertEqual(sorted(os.listdir(update)), ["notes.txt", "sub"])
        self.assertEqual(os.listdir(os.path.join(update, "sub")), ["x.exe"])
        self.assertEqual(os.listdir(staging), ["sub"])
        self.assertEqual(os.listdir(os.path.join(staging, "sub")), ["kept.txt"])
        self.close(process, window)

    def test_without_the_loader_dll_the_window_is_empty_and_closes(self):
        alone = os.path.join(self.scratch, "alone")
        os.makedirs(alone)
        program = shutil.copy(PROGRAM, alone)
        self.assertFalse(os.path.exists(os.path.join(alone, "WebView2Loader.dll")))

        process, window = self.start(program)
        self.assert_empty_window_on_ground(window)
        self.close(process, window)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)
