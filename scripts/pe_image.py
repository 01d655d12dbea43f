"""The sections and resources of a Windows program, read from its bytes, and the
resources a built setup carries its payload items as.

Read by setup-payload.py and by the build's checks in tests/build. Its importers set
sys.dont_write_bytecode first, so that no __pycache__ lands beside it.
"""
import struct

# Resource name and language of each payload item, as payload/CMakeLists.txt packs them.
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


class Broken(ValueError):
    """The bytes are no Windows program, or its tables point outside it."""


def sections(image):
    """The PE header's offset and each section as (name, virtual size, RVA, raw size, offset)."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        raise Broken("not a Windows program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise Broken("not a Windows program (no PE header)")
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional
    found = []
    for i in range(count):
        entry = image[table + 40 * i:table + 40 * (i + 1)]
        name = entry[:8].rstrip(b"\0").decode("ascii", "replace")
        vsize, rva, size, offset = struct.unpack_from("<IIII", entry, 8)
        found.append((name, vsize, rva, size, offset))
    return pe, found


def resources(image, only=None):
    """{(type, name, language): bytes}; type and name are ints or upper-case strings. With
    ONLY, the resources of that type alone (the others are not read)."""
    _, table = sections(image)
    mapping = [(rva, max(vsize, size), offset) for _, vsize, rva, size, offset in table]
    base = next((offset for name, _, _, _, offset in table if name == ".rsrc"), None)
    if base is None:
        return {}

    def file_offset(rva):
        for start, length, offset in mapping:
            if start <= rva < start + length:
                return rva - start + offset
        raise Broken(f"a resource at RVA 0x{rva:x} lies in no section")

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
        if only is not None and kind != only:
            continue
        for name, languages in entries(names):
            for language, leaf in entries(languages):
                rva, size = struct.unpack_from("<II", image, base + leaf)
                at = file_offset(rva)
                found[(kind, name, language)] = image[at:at + size]
    return found


def modules(image):
    """{(name, language): packed bytes} of the image's MODULE resources."""
    return {(name, language): data
            for (_, name, language), data in resources(image, "MODULE").items()}
