"""Local HTTPS download hosts for a test program running under Wine.

A Windows program cannot start the host (tests/host/download_host.py) itself, so this starts it
for the program, outside Wine and in the same namespace, on request through a spool folder that
the program reaches as a Windows path (PLUGDOCK_HOST_SPOOL):

  SPOOL/NAME/          one folder per host, its name never used again: the host's state folder
                       (routes.json, port, ...)
  SPOOL/NAME/start     written by the program once routes.json is there: start the host
  SPOOL/NAME/stop      written by the program: stop the host
  SPOOL/NAME/ended     written here once the host has ended (stopped, or failed to start)

The host's own log is SPOOL/NAME/host.log, so the program's start errors read the same as on
Linux. Hosts end with this process.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

HOST_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "download_host.py")
SCAN_INTERVAL = 0.02  # seconds between looks at the spool folder


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WineDownloadHosts:
    def __init__(self, wine_prefix):
        self.dos_devices = os.path.join(wine_prefix, "dosdevices")
        self.spool = tempfile.mkdtemp(prefix="plugdock-hosts-")
        self.hosts = {}  # folder name -> the host's process
        self.ended = set()
        self.finish = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def environment(self):
        """The variables the Windows program needs to ask for hosts."""
        return {"PLUGDOCK_HOST_SPOOL": windows_path(self.spool)}

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.finish.set()
        self.thread.join()
        for process in self.hosts.values():
            self.end(process)
        shutil.rmtree(self.spool, ignore_errors=True)

    def serve(self):
        while not self.finish.wait(SCAN_INTERVAL):
            for name in sorted(os.listdir(self.spool)):
                if name not in self.ended:
                    try:
                        self.look_after(name, os.path.join(self.spool, name))
                    except OSError:
                        pass  # the program removed its folder meanwhile

    def look_after(self, name, folder):
        def has(marker):
            return os.path.exists(os.path.join(folder, marker))

        process = self.hosts.get(name)
        if process is None:
            if has("start"):
                self.hosts[name] = process = self.start(folder)
            else:
                return
        if has("stop") or process is None or process.poll() is not None:
            self.end(process)
            self.ended.add(name)
            self.hosts.pop(name, None)
            with open(os.path.join(folder, "ended"), "w"):
                pass

    def start(self, folder):
        log = os.path.join(folder, "host.log")
        try:
            return subprocess.Popen([sys.executable, HOST_SCRIPT,
                                     "--tls-dir", os.environ["PLUGDOCK_TEST_TLS_DIR"],
                                     "--state-dir", folder, "--log", log,
                                     "--dos-devices", self.dos_devices])
        except (OSError, KeyError) as error:
            with open(log, "a") as f:
                f.write(f"the host could not be started: {error!r}\n")
            return None

    @staticmethod
    def end(process):
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
