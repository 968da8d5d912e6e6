#!/usr/bin/env python3
"""Reports one test case's result from a GoogleTest XML report: exit 0 when it passed, 77 when it
was skipped (the reason is printed), 1 when it failed or has no result (the run ended early).
Usage: gtest_case_result.py REPORT.xml Suite.Case"""
import sys
import xml.etree.ElementTree as ET

SKIPPED = 77


def main(report, full_name):
    suite, _, case = full_name.partition(".")
    try:
        # A failure message can quote bytes that are not UTF-8 (GoogleTest writes them as they are):
        # one such message must not hide every other result.
        with open(report, "rb") as f:
            root = ET.fromstring(f.read().decode("utf-8", errors="replace"))
    except (OSError, ET.ParseError) as error:
        print(f"no report from the Windows test run: {error}")
        return 1
    for testsuite in root.iter("testsuite"):
        if testsuite.get("name") != suite:
            continue
        for testcase in testsuite.iter("testcase"):
            if testcase.get("name") != case:
                continue
            failures = testcase.findall("failure")
            for failure in failures:
                print(failure.text or failure.get("message", ""))
            if failures:
                return 1
            skipped = testcase.find("skipped")
            if skipped is not None or testcase.get("result") == "skipped":
                reason = skipped.get("message", "") if skipped is not None else ""
                print(f"skipped under Wine: {reason}")
                return SKIPPED
            if testcase.get("result", "completed") != "completed" or testcase.get("status") != "run":
                print(f"not run: status {testcase.get('status')}, result {testcase.get('result')}")
                return 1
            return 0
    print(f"{full_name} has no result: the Windows test run ended before it")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
