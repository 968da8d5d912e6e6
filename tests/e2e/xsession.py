"""A private X server (Xvfb) and small X helpers for end-to-end tests of the real program."""
import os
import subprocess
import tempfile
import time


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
