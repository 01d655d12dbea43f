#!/usr/bin/env python3
"""Lists and extracts what a built Corvane_Setup.exe carries.

  setup-payload.py list SETUP              one line per item: its installed name (en/, ja/
                                           for the two languages' variants), its size, the
                                           packed size and the SHA-256 of the file
  setup-payload.py extract SETUP FOLDER    the items into FOLDER (new or empty), laid out
                                           as a payload folder (CORVANE_PAYLOAD_DIR)

The setup carries each item as a resource of type MODULE: an LZMA-alone stream
(properties, dictionary size, declared size, then the data), which Python's lzma module
decodes. Nothing is run; the setup is only read.
"""
import hashlib
import lzma
import os
import struct
import sys

# Resource name and language of each item, as payload/CMakeLists.txt packs them.
ITEMS = {
    ("CORVANE_EXE", 1041): "Corvane.exe",
    ("README_RTF", 1033): "en/Readme.rtf",
    ("README_RTF", 1041): "ja/Readme.rtf",
    ("LICENSE_RTF", 1033): "en/License.rtf",
    ("LICENSE_RTF", 1041): "ja/License.rtf",
    ("DEFAULT_LNG", 1041): "Default.lng",
    ("0411_LNG", 1041): "0411.lng",
    ("CORVANE_CHM", 1033): "en/Corvane.chm",
    ("CORVANE_CHM", 1041): "ja/Corvane.chm",
    ("UNINST_EXE", 1041): "Uninst.exe",
}


class Refused(Exception):
    pass


def modules(image):
    """{(name, language): packed bytes} of the image's MODULE resources."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        raise Refused("not a Windows program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise Refused("not a Windows program (no PE header)")
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional = struct.unpack_from("<H", image, pe + 20)[0]
    sections = []
    for i in range(count):
        at = pe + 24 + optional + 40 * i
        name = image[at:at + 8].rstrip(b"\0")
        vsize, rva, size, offset = struct.unpack_from("<IIII", image, at + 8)
        sections.append((name, rva, max(vsize, size), offset))
    rsrc = next((s for s in sections if s[0] == b".rsrc"), None)
    if rsrc is None:
        return {}
    base = rsrc[3]

    def file_offset(rva):
        for _, start, length, offset in sections:
            if start <= rva < start + length:
                return rva - start + offset
        raise Refused(f"a resource at RVA 0x{rva:x} lies in no section")

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", image, at)[0]
                name = image[at + 2:at + 2 + 2 * length].decode("utf-16-le").upper()
            yield name, target & 0x7FFFFFFF

    found = {}
    for kind, names in entries(0):
        if kind != "MODULE":
            continue
        for name, languages in entries(names):
            for language, leaf in entries(languages):
                rva, size = struct.unpack_from("<II", image, base + leaf)
                at = file_offset(rva)
                found[(name, language)] = image[at:at + size]
    return found


def decode(packed, item):
    if len(packed) < 13:
        raise Refused(f"{item}: the module is {len(packed)} bytes, too short for a header")
    declared = struct.unpack_from("<Q", packed, 5)[0]
    try:
        data = lzma.decompress(packed, format=lzma.FORMAT_ALONE)
    except lzma.LZMAError as error:
        raise Refused(f"{item}: the module does not decode ({error})")
    if len(data) != declared:
        raise Refused(f"{item}: {len(data)} bytes decoded where the header declares {declared}")
    return data


def carried(setup):
    """[(item, packed bytes, file bytes)] in the setup's order of items."""
    with open(setup, "rb") as f:
        found = modules(f.read())
    if not found:
        raise Refused("it carries no payload (no MODULE resources)")
    unknown = sorted(set(found) - set(ITEMS), key=str)
    if unknown:
        raise Refused("it carries modules that are no item of this setup: " +
                      ", ".join(f"{name} ({language})" for name, language in unknown))
    items = []
    for key, item in ITEMS.items():
        if key not in found:
            raise Refused(f"it carries no {item} (module {key[0]}, language {key[1]})")
        items.append((item, found[key], decode(found[key], item)))
    return items


def list_items(setup):
    items = carried(setup)
    print(f"{setup} carries:")
    for item, packed, data in items:
        digest = hashlib.sha256(data).hexdigest()
        print(f"  {item:16} {len(data):10} bytes  (packed {len(packed):10})  sha256 {digest}")
    return 0


def extract(setup, folder):
    if os.path.exists(folder) and (not os.path.isdir(folder) or os.listdir(folder)):
        raise Refused(f"{folder} exists and is not an empty folder: extract into a new one")
    items = carried(setup)
    for item, _, data in items:
        path = os.path.join(folder, *item.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "xb") as f:
            f.write(data)
        print(f"  {path}")
    print(f"{len(items)} files of {setup} extracted into {folder}")
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        command = lambda: list_items(argv[2])
    elif len(argv) == 4 and argv[1] == "extract":
        command = lambda: extract(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    try:
        return command()
    except Refused as refused:
        print(f"setup-payload.py: {argv[2]}: {refused}", file=sys.stderr)
    except OSError as error:
        print(f"setup-payload.py: {error}", file=sys.stderr)
    except (struct.error, UnicodeDecodeError):
        print(f"setup-payload.py: {argv[2]}: its headers or resources are cut short or broken",
              file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
