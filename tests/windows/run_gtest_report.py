#!/usr/bin/env python3
"""Runs the Windows test program once, writing its GoogleTest XML report. Succeeds when the
report was written: each case's own CTest entry reports its result from it.
Usage: run_gtest_report.py REPORT.xml COMMAND..."""
import os
import subprocess
import sys


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main(report, command):
    if os.path.exists(report):
        os.remove(report)
    status = subprocess.call(command + [f"--gtest_output=xml:{windows_path(report)}"])
    if not os.path.exists(report):
        print(f"the Windows test program ended with status {status} and wrote no report")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
