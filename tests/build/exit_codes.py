#!/usr/bin/env python3
"""The exit-code tables of README.md against the enums of src/common/ExitCodes.h.

Each program's table (a "| code | meaning |" table under the program's heading) must list
exactly the values of its enum, each once, in increasing order; a code the programs can
give and the page does not name, or one the page names and no program gives, fails.
"""
import re
import sys

TABLES = {"Corvane_Setup.exe": "SetupExitCode", "Uninst.exe": "UninstallerExitCode"}


def page_tables(text):
    tables = {}
    heading = None
    rows = None
    for line in text.splitlines():
        found = re.match(r"^#{2,4}\s+(.*?)\s*$", line)
        if found:
            heading, rows = found.group(1), None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else None
        if cells is None:
            rows = None
            continue
        if cells == ["code", "meaning"]:
            if heading in tables:
                raise SystemExit("two tables under " + heading)
            rows = tables.setdefault(heading, [])
            continue
        if rows is None or all(set(cell) <= set("-: ") for cell in cells):
            continue
        if len(cells) != 2 or not re.fullmatch(r"\d+", cells[0]) or not cells[1]:
            raise SystemExit("not a row of code and meaning under %s: %s" % (heading, line))
        rows.append((int(cells[0]), cells[1]))
    return tables


def header_enums(text):
    enums = {}
    for name, body in re.findall(r"enum\s+(\w+)\s*\{(.*?)\};", text, re.S):
        body = re.sub(r"//[^\n]*", "", body)
        enums[name] = [(int(value), constant) for constant, value in re.findall(r"(\w+)\s*=\s*(\d+)", body)]
    return enums


def main(page_path, header_path):
    with open(page_path, encoding="utf-8") as page:
        tables = page_tables(page.read())
    with open(header_path, encoding="utf-8") as header:
        enums = header_enums(header.read())
    failures = []
    for program, enum in TABLES.items():
        rows = tables.get(program)
        values = enums.get(enum)
        if not rows:
            failures.append("%s: no code/meaning table on the page" % program)
            continue
        if not values:
            failures.append("%s: no enum %s in the header" % (program, enum))
            continue
        documented = [code for code, _ in rows]
        given = sorted(value for value, _ in values)
        if documented != sorted(set(documented)):
            failures.append("%s: the table's codes are not each once in order: %s" % (program, documented))
        for value, constant in values:
            if value not in documented:
                failures.append("%s: %s = %d is not in the table" % (program, constant, value))
        for code in documented:
            if code not in given:
                failures.append("%s: the table names %d, which %s has not" % (program, code, enum))
    for failure in failures:
        print(failure)
    if not failures:
        print("exit codes: the page's tables and the header agree (%s)" % ", ".join(
            "%s %d codes" % (program, len(tables[program])) for program in TABLES))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: exit_codes.py docs/exit-codes.md src/common/ExitCodes.h")
    sys.exit(main(sys.argv[1], sys.argv[2]))
