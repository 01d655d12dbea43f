#!/usr/bin/env python3
"""Checks that the setup's libraries are layers: no library needs a symbol that only a
library above it defines.

    layers.py NM name=archive ... (lowest layer first; a name may say which
    libraries of its own layer it may use: install=libcorvane_install.a:payload)
"""
import subprocess
import sys


def symbols(nm, archive):
    """The external symbols the archive defines and those it leaves undefined."""
    out = subprocess.run([nm, "-g", archive], check=True, capture_output=True,
                         text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] not in ("U", "w"):
            defined.add(parts[2])
    return defined, undefined - defined


def main():
    nm, entries = sys.argv[1], sys.argv[2:]
    # name=archive[:sideways,...] per layer; layers separated by "--"
    layers, current = [], []
    for entry in entries:
        if entry == "--":
            layers.append(current)
            current = []
        else:
            current.append(entry)
    layers.append(current)
    libraries = []  # (name, layer index, archive, allowed sideways names)
    for index, layer in enumerate(layers):
        for entry in layer:
            name, _, rest = entry.partition("=")
            archive, _, sideways = rest.partition(":")
            libraries.append((name, index, archive, set(filter(None, sideways.split(",")))))
    table = {name: symbols(nm, archive) for name, _, archive, _ in libraries}
    failures = 0
    for name, index, _, sideways in libraries:
        for other, other_index, _, _ in libraries:
            if other == name or other_index < index or other in sideways:
                continue
            needed = table[name][1] & table[other][0]
            for symbol in sorted(needed):
                print(f"{name} uses {symbol}, defined by {other} (not below it)")
                failures += 1
    print("layers: " + (f"{failures} upward uses" if failures else "each library uses only those below it"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
