#!/usr/bin/env python3
"""Runs the Windows test program once, writing its GoogleTest XML report. Succeeds when the
report was written: each case's own CTest entry reports its result from it. The local HTTPS
download hosts the program asks for are started beside it (wine_download_hosts.py).
Usage: run_gtest_report.py REPORT.xml WINE-PREFIX COMMAND..."""
import os
import subprocess
import sys

from wine_download_hosts import WineDownloadHosts, windows_path


def main(report, wine_prefix, command):
    if os.path.exists(report):
        os.remove(report)
    with WineDownloadHosts(wine_prefix) as hosts:
        status = subprocess.call(command + [f"--gtest_output=xml:{windows_path(report)}"],
                                 env=dict(os.environ, **hosts.environment()))
    if not os.path.exists(report):
        print(f"the Windows test program ended with status {status} and wrote no report")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
