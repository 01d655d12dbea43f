#!/usr/bin/env python3
"""The test count the README states is the count ctest registers in this tree.

  test_count.py CTEST BUILD-FOLDER README [PAGE...]

README holds the count in one marked place: the line with the marker below, whose first
number is the count. Any other "<number> tests" in README or the PAGEs must say the same
(a count stated elsewhere goes stale first). Fails naming each place that disagrees.
"""
import re
import subprocess
import sys

MARKER = "<!-- test count: checked by build_readme_test_count -->"


def registered(ctest, build):
    listing = subprocess.run([ctest, "-N"], cwd=build, capture_output=True, text=True,
                             check=True).stdout
    found = re.search(r"^Total Tests: (\d+)$", listing, re.M)
    if not found:
        raise SystemExit(f"FAIL: ctest -N in {build} printed no total")
    return int(found.group(1))


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    ctest, build, readme, pages = argv[1], argv[2], argv[3], argv[4:]
    count = registered(ctest, build)
    text = open(readme, encoding="utf-8").read()
    marked = [line for line in text.splitlines() if MARKER in line]
    if len(marked) != 1:
        print(f"FAIL: {readme} has {len(marked)} lines with the marker {MARKER}, not one")
        return 1
    number = re.search(r"\d+", marked[0].replace(MARKER, ""))
    if not number:
        print(f"FAIL: the marked line of {readme} states no number: {marked[0]}")
        return 1
    failed = 0
    if int(number.group(0)) != count:
        print(f"FAIL: {readme} states {number.group(0)} tests; ctest -N registers {count}")
        failed = 1
    for path in [readme] + pages:
        for at, line in enumerate(open(path, encoding="utf-8").read().splitlines(), 1):
            # ctest's own "0 tests failed" is no count of the suite.
            for stated in re.findall(r"\b(\d+) tests\b(?! failed)", line):
                if int(stated) != count:
                    print(f"FAIL: {path}:{at} says {stated} tests; ctest -N registers {count}")
                    failed = 1
    if not failed:
        print(f"ok: {readme} states {count} tests, as ctest -N registers")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
