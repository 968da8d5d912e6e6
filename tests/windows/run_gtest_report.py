#!/usr/bin/env python3
"""Runs the Windows test program once, writing its GoogleTest XML report. Succeeds when the
report was written: each case's own CTest entry reports its result from it. The local HTTPS
download hosts the program asks for are started beside it (wine_download_hosts.py).

A run that outlasts its time (a case that never ends) is stopped before CTest's own limit, naming
the case it was in: CTest's time-out would name none.
Usage: run_gtest_report.py REPORT.xml WINE-PREFIX COMMAND..."""
import os
import signal
import subprocess
import sys
import threading

from wine_download_hosts import WineDownloadHosts, windows_path

RUN_LIMIT_SECONDS = 840  # below the entry's TIMEOUT in WineTests.cmake
WINESERVER = "/usr/lib/wine/wineserver"


class CaseWatch:
    """Passes the program's output on and remembers the case under way."""

    def __init__(self, stream):
        self.current = None
        self.thread = threading.Thread(target=self.follow, args=(stream,), daemon=True)
        self.thread.start()

    def follow(self, stream):
        for line in iter(stream.readline, b""):
            sys.stdout.buffer.write(line)
            sys.stdout.flush()
            text = line.decode("utf-8", errors="replace")
            if text.startswith("[ RUN      ] "):
                self.current = text[len("[ RUN      ] "):].strip()
            elif text.startswith(("[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] ")):
                self.current = None


def stop(process, wine_prefix):
    os.killpg(process.pid, signal.SIGKILL)
    subprocess.call([WINESERVER, "-k"], env=dict(os.environ, WINEPREFIX=wine_prefix),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.wait()


def main(report, wine_prefix, command):
    if os.path.exists(report):
        os.remove(report)
    with WineDownloadHosts(wine_prefix) as hosts:
        process = subprocess.Popen(command + [f"--gtest_output=xml:{windows_path(report)}"],
                                   env=dict(os.environ, **hosts.environment()),
                                   stdout=subprocess.PIPE, start_new_session=True)
        watch = CaseWatch(process.stdout)
        try:
            status = process.wait(timeout=RUN_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            stop(process, wine_prefix)
            print(f"the Windows test program was stopped after {RUN_LIMIT_SECONDS} s,"
                  f" in {watch.current or 'no case (between cases)'}")
            return 1
        watch.thread.join()
    if not os.path.exists(report):
        print(f"the Windows test program ended with status {status} and wrote no report")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
