#!/usr/bin/env python3
"""Lists the tests that did not run in CTest runs, each with its reason.

Usage: skipped-tests.py <junit file>...  (ctest --output-junit)

CTest counts a skipped test as passed, so a run whose tests could not run
(a package missing, a program not built) looks green. Each line printed is
"<test>: <reason>"; the reason is the message GoogleTest printed with the
skip, else what CTest says about the test. Prints nothing when every test
ran. A test that did not run in several runs (the gcc and the sanitizer
build) is listed once; a file that is missing (its run never started) is
left out.
"""
import re
import sys
import xml.etree.ElementTree as ET

# GoogleTest prints "<file>:<line>: Skipped", the message, then
# "[  SKIPPED ] <test>".
SKIP_MESSAGE = re.compile(r"^[^\n]*: Skipped\n(.*?)\n\[  SKIPPED \]", re.S | re.M)


def reason(case, skipped):
    output = case.findtext("system-out") or ""
    found = SKIP_MESSAGE.search(output)
    if found:
        lines = [line.strip() for line in found.group(1).splitlines() if line.strip()]
        if lines:
            return " ".join(lines)
    if case.get("status") == "disabled":
        return "disabled"
    message = skipped.get("message", "") if skipped is not None else ""
    return message or "did not run"


def main(paths):
    listed = []
    for path in paths:
        try:
            root = ET.parse(path).getroot()
        except FileNotFoundError:
            continue
        for case in root.iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None and case.get("status") != "disabled":
                continue
            line = f"{case.get('name')}: {reason(case, skipped)}"
            if line not in listed:
                listed.append(line)
    for line in listed:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
