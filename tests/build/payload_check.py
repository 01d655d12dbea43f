#!/usr/bin/env python3
"""Reads what a built setup carries, from its own resource section.

  payload_check.py packed SETUP FOLDER [UNINSTALLER]
      each payload module in SETUP decodes (LZMA-alone) to FOLDER's file of that
      item, Uninst.exe to UNINSTALLER when given; no module is missing or extra
  payload_check.py identity PROGRAM [--version a.b.c.d] [--assembly a.b.c.d]
                   [--value KEY=TEXT]... [--text TEXT]... [--absent TEXT]...
      PROGRAM's version block carries the version (fixed part and FileVersion,
      ProductVersion) and the string values given, its manifest's own
      assemblyIdentity the assembly version, and its bytes each TEXT (UTF-16LE)
      and no ABSENT text
"""
import lzma
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
from release_check import run_command  # noqa: E402 (it puts scripts/ on the path)
from pe_image import ITEMS, modules, resources  # noqa: E402

RT_VERSION, RT_MANIFEST = 16, 24


def check_packed(args):
    setup, folder = args[0], args[1]
    uninstaller = args[2] if len(args) > 2 else None
    carried = modules(open(setup, "rb").read())
    failed = False
    for key, item in ITEMS.items():
        expected_path = uninstaller if (item == "Uninst.exe" and uninstaller) else f"{folder}/{item}"
        expected = open(expected_path, "rb").read()
        if key not in carried:
            print(f"FAIL: {setup} carries no {item} ({key[0]}, {key[1]})")
            failed = True
            continue
        packed = lzma.decompress(carried[key], format=lzma.FORMAT_ALONE)
        if packed != expected:
            print(f"FAIL: the packed {item} ({len(packed)} bytes) is not {expected_path} "
                  f"({len(expected)} bytes)")
            failed = True
        else:
            print(f"packed: {item} = {expected_path}")
    for key in sorted(set(carried) - set(ITEMS), key=str):
        print(f"FAIL: {setup} carries a module {key} that no payload item is")
        failed = True
    return 1 if failed else 0


def version_block(data):
    """The fixed part's (file version, product version) and the string values."""
    strings = {}
    fixed = None

    def node(at, end):
        nonlocal fixed
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        if key == "VS_VERSION_INFO" and value_length >= 52:
            ms, ls, pms, pls = struct.unpack_from("<IIII", data, value + 8)
            fixed = (ms, ls, pms, pls)
        size = value_length * 2 if kind == 1 else value_length
        if kind == 1 and value_length:
            strings[key] = data[value:value + size].decode("utf-16-le").rstrip("\0")
        child = (value + size + 3) & ~3
        while child < at + length:
            child_length = struct.unpack_from("<H", data, child)[0]
            if child_length == 0:
                break
            node(child, at + length)
            child = (child + child_length + 3) & ~3

    node(0, len(data))
    return fixed, strings


def dotted(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def check_identity(args):
    path, rest = args[0], args[1:]
    image = open(path, "rb").read()
    found = resources(image)
    versions = [data for (kind, _, _), data in found.items() if kind == RT_VERSION]
    manifests = [data for (kind, _, _), data in found.items() if kind == RT_MANIFEST]
    fixed, strings = version_block(versions[0]) if versions else (None, {})
    failed = False

    def fail(text):
        nonlocal failed
        print(f"FAIL: {path}: {text}")
        failed = True

    i = 0
    while i < len(rest):
        option, value = rest[i], rest[i + 1]
        i += 2
        if option == "--version":
            if fixed is None:
                fail("no version block")
                continue
            have = (dotted(fixed[0], fixed[1]), dotted(fixed[2], fixed[3]),
                    strings.get("FileVersion"), strings.get("ProductVersion"))
            print(f"version block: {have}")
            if have != (value, value, value, value):
                fail(f"version block {have}, expected {value} throughout")
        elif option == "--assembly":
            text = manifests[0].decode("utf-8") if manifests else ""
            own = f'<assemblyIdentity version="{value}" processorArchitecture="X86"'
            print(f"manifest: {'carries' if own in text else 'lacks'} {own}")
            if own not in text:
                fail(f"the manifest lacks {own}")
        elif option == "--value":
            key, text = value.split("=", 1)
            if strings.get(key) != text:
                fail(f"version value {key} is {strings.get(key)!r}, expected {text!r}")
        elif option == "--text":
            if value.encode("utf-16-le") not in image:
                fail(f"holds no text {value!r}")
        elif option == "--absent":
            if value.encode("utf-16-le") in image:
                fail(f"still holds the text {value!r}")
        else:
            print(__doc__, file=sys.stderr)
            return 2
    return 1 if failed else 0


def main():
    return run_command({"packed": check_packed, "identity": check_identity}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
