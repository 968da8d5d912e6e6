"""A private X server (Xvfb) and small X helpers for end-to-end tests of the real program."""
import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from page_probe import PageProbe

# A window manager's atoms. JUCE announces WM_DELETE_WINDOW and states its window's allowed actions
# only through atoms that already exist on the server; a bare Xvfb has none.
WM_ATOMS = ["WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
            "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
            "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"]


# The centre of the element, when it takes clicks, is still (no CSS transition running on it or a
# box around it, and the same rectangle in two successive animation frames) and is the one hit
# there (itself or one of its descendants); else null.
_STILL_AND_HIT = """
const e = document.querySelector(SELECTOR);
if (!e || !e.getClientRects().length) return null;
if (Number(e.dataset.quietUntil || 0) > performance.now()) return null;
for (let n = e; n; n = n.parentElement) {
  if (n.getAnimations().some((a) => a instanceof CSSTransition && a.playState === "running")) return null;
}
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
await frame();
const a = e.getBoundingClientRect();
await frame();
const b = e.getBoundingClientRect();
if (a.left !== b.left || a.top !== b.top || a.width !== b.width || a.height !== b.height) return null;
const x = b.left + b.width / 2, y = b.top + b.height / 2;
const hit = document.elementFromPoint(x, y);
return hit && e.contains(hit) ? [x, y] : null;
"""


class XSession:
    """Starts Xvfb on a free display; use as a context manager."""

    def __init__(self, width=1280, height=800):
        self.size = f"{width}x{height}x24"
        self.process = None
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        return self

    def __exit__(self, *exc):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)

    def intern_atoms(self, names):
        """Creates atoms on the server as a window manager would (the server runs with -noreset)."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise RuntimeError(f"cannot open display {self.display}")
        for name in names:
            x11.XInternAtom(connection, name.encode(), 0)
        x11.XSync(connection, 0)
        x11.XCloseDisplay(connection)

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display)
        env.update(extra)
        return env

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, check=check)

    def find_windows(self, name):
        """Ids of the mapped windows whose name is exactly this one."""
        result = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$", check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_for_window(self, name, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            windows = self.find_windows(name)
            if windows:
                return windows[0]
            time.sleep(0.2)
        raise AssertionError(f"no window named {name!r} within {timeout} s")

    def geometry(self, window):
        """(width, height) of a window's own area."""
        out = self.run("xwininfo", "-id", str(window)).stdout
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return int(fields["Width"]), int(fields["Height"])

    def screenshot(self, path, window="root"):
        self.run("import", "-window", str(window), path)


def private_user_folders():
    """A fresh HOME and XDG_DATA_HOME for one run of the program: (base folder, environment)."""
    base = tempfile.mkdtemp(prefix="plugdock-e2e-")
    home = os.path.join(base, "home")
    data = os.path.join(base, "data")
    os.makedirs(home)
    os.makedirs(data)
    return base, {"HOME": home, "XDG_DATA_HOME": data, "XDG_CONFIG_HOME": os.path.join(home, ".config")}


def wait_until(predicate, what, timeout=60, fail=True):
    """Asks `predicate` until it answers true; answers whether it did within the time-out."""
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            if fail:
                raise AssertionError(f"{what}: not within {timeout} s")
            return False
        time.sleep(0.2)
    return True


class ProgramTestCase(unittest.TestCase):
    """One run of the real program per test: a private X server with a window manager's atoms,
    fresh user folders, and the program killed at the end if it is still running.
    Subclasses set APP (the program) and XCLOSE (the close-box helper)."""

    APP = None
    XCLOSE = None
    TITLE = "VANTO Plugdock"

    def run(self, result=None):
        """Runs the test with its programs' output (sanitizer reports, GTK's and WebKit's warnings)
        kept aside and shown with a failure."""
        result = result if result is not None else self.defaultTestResult()
        self.program_output = tempfile.mkdtemp(prefix="plugdock-e2e-output-")
        problems = len(result.failures) + len(result.errors)
        try:
            return super().run(result)
        finally:
            if len(result.failures) + len(result.errors) > problems:
                sys.stderr.write(self.output_of_programs())
            shutil.rmtree(self.program_output, ignore_errors=True)

    def output_of_programs(self, lines=80):
        report = []
        for name in sorted(os.listdir(self.program_output)):
            with open(os.path.join(self.program_output, name), encoding="utf-8", errors="replace") as f:
                text = f.read().splitlines()
            report.append(f"== {self.id()}: the end of {name} ({len(text)} lines)\n" + "\n".join(text[-lines:]) + "\n")
        return "".join(report)

    def setUp(self):
        self.base, self.folders = private_user_folders()
        self.data = os.path.join(self.folders["XDG_DATA_HOME"], "VANTO", "Plug Dock")
        self.log_file = os.path.join(self.data, "logs", "manager.log")
        self.x = XSession().__enter__()
        self.x.intern_atoms(WM_ATOMS)
        self.app = None
        self.page = PageProbe(os.path.join(self.base, "probe"))

    def tearDown(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.base, ignore_errors=True)

    def launch(self):
        """Starts one more process of the program and answers it."""
        return self.spawn(self.APP, self.x.env(**self.folders, **self.page.env()))

    def spawn(self, program, env, **popen_args):
        """Starts a program with its output in a file of its own, shown if the test fails."""
        output = os.path.join(self.program_output, f"program-{len(os.listdir(self.program_output)) + 1}.log")
        with open(output, "wb") as out:
            return subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT, **popen_args)

    def start(self):
        """Starts the program and answers its window once it shows."""
        self.app = self.launch()
        return self.x.wait_for_window(self.TITLE, timeout=60)

    def start_window_manager(self):
        """Starts openbox on the session's display, stopped with the test, and waits until it has
        announced itself on the root window."""
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.x.env(HOME=self.folders["HOME"]),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            wm.terminate()
            wm.wait(timeout=30)
        self.addCleanup(stop)
        wait_until(lambda: "window id" in self.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout,
                   "the window manager's start")

    def click(self, window, x, y):
        """A real pointer click at (x, y) of the window's own area."""
        self.x.run("xdotool", "mousemove", "--window", str(window), str(int(x)), str(int(y)), "click", "1")

    def click_element(self, window, selector):
        """A real pointer click on the centre of the page element that `selector` finds, once the
        element takes clicks (a control that has just taken another's place ignores them for a
        moment), is the one a pointer there would hit and has stopped moving (a card still
        opening, a list still scrolling), so the click cannot land on what lies around it."""
        centre = self.page.wait_for(_STILL_AND_HIT.replace("SELECTOR", json.dumps(selector)),
                                    what=f"element {selector} taking clicks, still and the one hit at its centre")
        self.click(window, *centre)

    def focus_page(self, window):
        """Gives the window focus with a click on the title and waits for the list that the page's
        focus refresh rebuilds, so that no rebuild lands between a later button's press and release."""
        if self.page.run("return document.hasFocus();"):
            return
        self.page.run("window.__focusSeen = false;"
                      " window.addEventListener('focus', () => { window.__focusSeen = true; }, { once: true });"
                      " document.querySelector('#list').firstElementChild.__stale = true; return true;")
        self.click_element(window, ".titleblock .title")
        self.page.wait_for("return window.__focusSeen && !document.querySelector('#list').firstElementChild.__stale;",
                           what="the page's refresh on focus")

    def close_and_wait(self, window):
        """Presses the close box; answers how long the process took to end (exit code 0)."""
        started = time.monotonic()
        self.x.run(self.XCLOSE, str(window))
        try:
            code = self.app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within 30 s of the close box\n" + self.where_it_stands())
        self.assertEqual(code, 0)
        return time.monotonic() - started

    def where_it_stands(self):
        """A program that should have ended: its threads' stacks and the end of its log, for the failure."""
        try:
            stacks = subprocess.run(["gdb", "-batch", "-p", str(self.app.pid), "-ex", "thread apply all bt"],
                                    capture_output=True, text=True, timeout=120).stdout
        except (OSError, subprocess.TimeoutExpired) as e:
            stacks = f"no stacks: {e}"
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                log = "\n".join(f.read().splitlines()[-40:])
        except OSError as e:
            log = f"no log: {e}"
        return f"== its threads\n{stacks}\n== the end of its log\n{log}"
