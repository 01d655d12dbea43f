#!/usr/bin/env python3
"""Checks that the libraries are layers: no library needs a symbol that only a library
above it, or beside it, defines.

    layers.py NM name=file[;file...][:uses,...] ... (lowest layer first, layers
    separated by "--")

A library is an archive or a program's own objects. One that names what it uses
(uninstaller=libcorvane_uninstaller_core.a:common) may use those libraries alone,
whatever their layer: a stack of its own beside the others.
"""
import subprocess
import sys


def symbols(nm, files):
    """The external symbols the files define and those they leave undefined."""
    defined, undefined = set(), set()
    for path in files:
        out = subprocess.run([nm, "-g", path], check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == "U":
                undefined.add(parts[1])
            elif len(parts) == 3 and parts[1] not in ("U", "w"):
                defined.add(parts[2])
    return defined, undefined - defined


def parse(entries):
    """(name, layer index, files, the names it may use or None) per library."""
    libraries, layer = [], 0
    for entry in entries:
        if entry == "--":
            layer += 1
            continue
        if "=" not in entry:
            # A further object of the library before it (a list the caller split).
            libraries[-1][2].extend(filter(None, entry.split(";")))
            continue
        name, _, rest = entry.partition("=")
        files, _, uses = rest.partition(":")
        allowed = set(filter(None, uses.split(","))) if uses else None
        libraries.append((name, layer, list(filter(None, files.split(";"))), allowed))
    return libraries


def may_use(library, other):
    name, index, _, allowed = library
    if allowed is not None:
        return other[0] in allowed
    return other[1] < index


def main():
    nm = sys.argv[1]
    libraries = parse(sys.argv[2:])
    table = {library[0]: symbols(nm, library[2]) for library in libraries}
    failures = 0
    for library in libraries:
        for other in libraries:
            if other[0] == library[0] or may_use(library, other):
                continue
            needed = table[library[0]][1] & table[other[0]][0]
            for symbol in sorted(needed):
                print(f"{library[0]} uses {symbol}, defined by {other[0]} (not one it may use)")
                failures += 1
    print("layers: " + (f"{failures} uses of libraries not below" if failures
                        else "each library uses only those below it"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
