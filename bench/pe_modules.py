#!/usr/bin/env python3
"""Reads the "MODULE" resources of a PE image.

  pe_modules.py list PROGRAM             one line per module: NAME LANGUAGE SIZE
  pe_modules.py dump PROGRAM DIR LANG    writes the modules that a user interface of
                                         language LANG extracts (its own variant, else
                                         the only one) to DIR/NAME.lzma, one path a line
"""
import os
import struct
import sys


def u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def read_modules(path):
    data = open(path, "rb").read()
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("%s: not a PE image" % path)
    sections, optional_size = u16(data, pe + 6), u16(data, pe + 20)
    optional = pe + 24
    directories = optional + (96 if u16(data, optional) == 0x10B else 112)
    resource_rva = u32(data, directories + 2 * 8)
    table = optional + optional_size
    spans = []
    for i in range(sections):
        s = table + 40 * i
        spans.append((u32(data, s + 12), max(u32(data, s + 8), u32(data, s + 16)), u32(data, s + 20)))

    def offset_of(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise SystemExit("%s: RVA %#x outside every section" % (path, rva))

    root = offset_of(resource_rva)

    def entries(directory):
        named, numbered = u16(data, directory + 12), u16(data, directory + 14)
        for i in range(named + numbered):
            e = directory + 16 + 8 * i
            name, target = u32(data, e), u32(data, e + 4)
            if name & 0x80000000:
                at = root + (name & 0x7FFFFFFF)
                key = data[at + 2:at + 2 + 2 * u16(data, at)].decode("utf-16-le")
            else:
                key = name
            yield key, target

    modules = []
    for type_key, type_target in entries(root):
        if type_key != "MODULE":
            continue
        for name, name_target in entries(root + (type_target & 0x7FFFFFFF)):
            for lang, lang_target in entries(root + (name_target & 0x7FFFFFFF)):
                leaf = root + lang_target
                rva, size = u32(data, leaf), u32(data, leaf + 4)
                start = offset_of(rva)
                modules.append((name, lang, size, data[start:start + size]))
    return modules


def main(argv):
    if len(argv) >= 3 and argv[1] == "list":
        for name, lang, size, _ in read_modules(argv[2]):
            print(name, lang, size)
        return 0
    if len(argv) == 5 and argv[1] == "dump":
        modules, want = read_modules(argv[2]), int(argv[4])
        os.makedirs(argv[3], exist_ok=True)
        names = []
        for name, _, _, _ in modules:
            if name not in names:
                names.append(name)
        for name in names:
            variants = [m for m in modules if m[0] == name]
            chosen = next((m for m in variants if m[1] == want), variants[0])
            target = os.path.join(argv[3], "%s.lzma" % name)
            with open(target, "wb") as f:
                f.write(chosen[3])
            print(target)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
