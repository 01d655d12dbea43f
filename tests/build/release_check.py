#!/usr/bin/env python3
"""Checks of built programs, computed here independently of the build's own tools.

  release_check.py checksum [--time SECONDS] FILE...
      the header checksum is the one the loader computes (ImageHlp's
      CheckSumMappedFile), and the COFF time stamp is SECONDS when given
  release_check.py paths FILE... -- PATH...
      no PATH occurs in any FILE, as bytes or as UTF-16LE text (any case)
  release_check.py flip-payload-byte IN OUT
      OUT is IN with one byte in the middle of its resource section changed
  release_check.py pestamp-rejects PESTAMP FOLDER
      PESTAMP refuses, and leaves untouched, files whose PE headers are cut short
"""
import os
import struct
import subprocess
import sys

# The PE reader of scripts/, shared with setup-payload.py; no __pycache__ in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pe_image import sections as pe_sections  # noqa: E402

def pe_layout(image):
    pe, sections = pe_sections(image)
    headers = {name: (offset, size) for name, _, _, size, offset in sections}
    return pe, pe + 24 + 64, headers


def loader_checksum(image, field):
    data = image[:field] + b"\0\0\0\0" + image[field + 4:]
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def check_checksum(args):
    time = None
    if args[:1] == ["--time"]:
        time = int(args[1])
        args = args[2:]
    failed = False
    for path in args:
        image = open(path, "rb").read()
        pe, field, _ = pe_layout(image)
        stored = struct.unpack_from("<I", image, field)[0]
        computed = loader_checksum(image, field)
        stamp = struct.unpack_from("<I", image, pe + 8)[0]
        print(f"{path}: checksum stored 0x{stored:08X}, computed 0x{computed:08X}; "
              f"time stamp {stamp}")
        if stored != computed:
            print(f"FAIL: {path}: wrong header checksum")
            failed = True
        if time is not None and stamp != time:
            print(f"FAIL: {path}: time stamp {stamp}, expected {time}")
            failed = True
        # The computation sees a change anywhere in the file.
        changed = bytearray(image)
        changed[len(image) // 2] ^= 0x01
        if loader_checksum(bytes(changed), field) == computed:
            print(f"FAIL: {path}: the checksum misses a changed byte")
            failed = True
    return 1 if failed else 0


def check_paths(args):
    split = args.index("--")
    files, paths = args[:split], [p for p in args[split + 1:] if p]
    failed = False
    for path in files:
        data = open(path, "rb").read().lower()
        for needle in paths:
            for form in (needle.lower().encode(), needle.lower().encode("utf-16-le")):
                if form in data:
                    print(f"FAIL: {path} holds the path {needle}")
                    failed = True
    print(f"looked for {len(paths)} paths in {len(files)} files")
    return 1 if failed else 0


def flip_payload_byte(args):
    source, target = args
    image = bytearray(open(source, "rb").read())
    _, _, headers = pe_layout(bytes(image))
    offset, size = headers[".rsrc"]
    image[offset + size // 2] ^= 0xFF
    open(target, "wb").write(image)
    return 0


def truncated_image(pe, size, optional_header=0xE0):
    image = bytearray(size)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, pe)
    if pe + 24 <= size:
        image[pe:pe + 4] = b"PE\0\0"
        struct.pack_into("<H", image, pe + 20, optional_header)
    return bytes(image)


def check_pestamp_rejects(args):
    pestamp, folder = args
    os.makedirs(folder, exist_ok=True)
    cases = {
        "headers past the end": truncated_image(0x1000, 0x40),
        "optional header cut short": truncated_image(0x40, 0x40 + 24 + 2),
        "checksum field past the end": truncated_image(0x40, 0x40 + 24 + 60),
        "no PE signature": b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + bytes(0x100),
    }
    failed = False
    for name, image in cases.items():
        path = os.path.join(folder, name.replace(" ", "-") + ".exe")
        with open(path, "wb") as file:
            file.write(image)
        result = subprocess.run([pestamp, path], capture_output=True, text=True)
        after = open(path, "rb").read()
        print(f"{name}: exit {result.returncode}, {result.stderr.strip()}")
        if result.returncode != 1 or after != image:
            print(f"FAIL: {name}: expected a refusal and an unchanged file")
            failed = True
    return 1 if failed else 0


def run_command(commands, usage):
    """Runs the command that the first argument names with the arguments after it."""
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        print(usage, file=sys.stderr)
        return 2
    return commands[sys.argv[1]](sys.argv[2:])


def main():
    return run_command({
        "checksum": check_checksum,
        "paths": check_paths,
        "flip-payload-byte": flip_payload_byte,
        "pestamp-rejects": check_pestamp_rejects,
    }, __doc__)


if __name__ == "__main__":
    sys.exit(main())
