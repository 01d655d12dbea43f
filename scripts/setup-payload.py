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

# The reader beside this script, imported without leaving a __pycache__ in the tree.
sys.dont_write_bytecode = True
from pe_image import ITEMS, Broken, modules


class Refused(Exception):
    pass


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
    except (Refused, Broken) as refused:
        print(f"setup-payload.py: {argv[2]}: {refused}", file=sys.stderr)
    except OSError as error:
        print(f"setup-payload.py: {error}", file=sys.stderr)
    except (struct.error, UnicodeDecodeError):
        print(f"setup-payload.py: {argv[2]}: its headers or resources are cut short or broken",
              file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
