#!/usr/bin/env python3
"""The records of a release (scripts/release.sh calls this).

  release-record.py buildinfo --build DIR --commit C --epoch N --archive NAME --out FILE
      what built the setup: the commit, the time, the Debian release, the versions of
      the packages and the compiler, the build settings (read from DIR's cache)
  release-record.py sbom --build DIR --buildinfo FILE --out FILE
      an SPDX 2.3 JSON bill of materials of DIR's setup: what is compiled into it and
      each file of its payload with its SHA-256
  release-record.py check-sbom FILE
      the document's structure as SPDX 2.3 asks it, for hosts whose Debian release has
      no SPDX validator (pyspdxtools)

Only the standard library: json, hashlib, subprocess.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

# The cache settings of a build that are the publisher's choices; the build's own
# findings (compilers, tools) are recorded separately.
SETTING = re.compile(r"^(CORVANE_[A-Z0-9_]+|CMAKE_BUILD_TYPE):([A-Z]+)=(.*)$")


def run(*command):
    try:
        result = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError:
        return None
    return result.stdout if result.returncode == 0 else None


def first_line(text):
    return text.splitlines()[0] if text else None


def package_version(name):
    out = run("dpkg-query", "-W", "-f=${Status}\t${Version}", name)
    if not out or not out.startswith("install ok installed\t"):
        return None
    return out.split("\t", 1)[1]


def owning_package(path):
    if not os.path.isabs(path):
        path = shutil.which(path) or path
    out = run("dpkg-query", "-S", os.path.realpath(path))
    if not out:
        return None
    return first_line(out).split(":", 1)[0].strip()


def read_cache(build):
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith(("#", "//")) or ":" not in line or "=" not in line:
                continue
            key, value = line.split("=", 1)
            name, kind = key.split(":", 1)
            cache[name] = (kind, value)
    return cache


def compiler_of(build, language):
    """The compiler CMake found for a language (CMakeFiles/<version>/CMake<LANG>Compiler.cmake)."""
    files = os.path.join(build, "CMakeFiles")
    for version in sorted(os.listdir(files)):
        path = os.path.join(files, version, f"CMake{language}Compiler.cmake")
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                match = re.search(rf'set\(CMAKE_{language}_COMPILER "([^"]+)"\)', f.read())
            if match:
                return match.group(1)
    return None


def os_release():
    fields = {}
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    fields[key] = value.strip('"')
    except OSError:
        pass
    return {k: fields[k] for k in ("PRETTY_NAME", "ID", "VERSION_ID", "VERSION_CODENAME") if k in fields}


def lzma_sdk(folder):
    """The SDK's version (its 7zVersion.h) and the Debian package it came from."""
    version = None
    try:
        with open(os.path.join(folder, "7zVersion.h"), encoding="latin-1") as f:
            header = f.read()
        match = re.search(r'#define\s+MY_VERSION_NUMBERS\s+"([^"]+)"', header) or re.search(
            r'#define\s+MY_VERSION\s+"([^"]+)"', header
        )
        version = match.group(1) if match else None
    except OSError:
        pass
    package = owning_package(os.path.join(folder, "LzmaDec.c"))
    if package:
        source = {"package": package, "version": package_version(package)}
    else:
        # Debian 13: the C folder of the 7zip source package that bootstrap.sh unpacked
        # into a folder named after the package's version (7zip-<version>).
        unpacked = os.path.basename(os.path.dirname(os.path.realpath(folder)))
        source = {"source package": "7zip", "unpacked": unpacked}
    return {"folder": folder, "version": version, "from": source}


def buildinfo(args):
    cache = read_cache(args.build)
    settings = {
        name: value
        for name, (kind, value) in sorted(cache.items())
        if SETTING.match(f"{name}:{kind}={value}") and kind not in ("INTERNAL", "STATIC")
    }
    compilers = {}
    packages = {}
    for language in ("C", "CXX", "RC"):
        role = f"CMAKE_{language}_COMPILER"
        path = compiler_of(args.build, language)
        if not path:
            continue
        package = owning_package(path)
        compilers[role] = {
            "path": path,
            "package": package,
            "version": first_line(run(path, "--version")),
        }
        if package:
            packages[package] = package_version(package)
    for name in (
        "gcc-mingw-w64-i686",
        "g++-mingw-w64-i686",
        "mingw-w64-i686-dev",
        "binutils-mingw-w64-i686",
        "cmake",
        "lzma-dev",
        "osslsigncode",
        "git",
        "gzip",
        "python3",
    ):
        version = package_version(name)
        if version:
            packages[name] = version
    debian_version = None
    try:
        with open("/etc/debian_version", encoding="utf-8") as f:
            debian_version = f.read().strip()
    except OSError:
        pass
    record = {
        "product": "Corvane_Setup.exe",
        "commit": args.commit,
        "source_date_epoch": int(args.epoch),
        "source_date": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(args.epoch))),
        "source_archive": args.archive,
        "host": {"debian_version": debian_version, "os_release": os_release()},
        # The version line exactly as the compiler prints it (the name the README and
        # Debian use), and the compilers the build ran.
        "compiler_version": first_line(run("i686-w64-mingw32-gcc", "--version")),
        "compilers": compilers,
        "packages": dict(sorted(packages.items())),
        "lzma_sdk": lzma_sdk(settings.get("CORVANE_LZMA_SDK_DIR", "")),
        "settings": settings,
        "signed": bool(settings.get("CORVANE_SIGN_PKCS12")),
    }
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2, ensure_ascii=False)
        f.write("\n")


def digests(path):
    sha1, sha256 = hashlib.sha1(), hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            sha1.update(block)
            sha256.update(block)
    return [
        {"algorithm": "SHA1", "checksumValue": sha1.hexdigest()},
        {"algorithm": "SHA256", "checksumValue": sha256.hexdigest()},
    ]


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


def sbom(args):
    with open(args.buildinfo, encoding="utf-8") as f:
        info = json.load(f)
    packages = info["packages"]
    setup = os.path.join(args.build, "Corvane_Setup.exe")
    payload = os.path.join(args.build, "payload-input")
    sdk = info["lzma_sdk"]
    sdk_from = sdk["from"]
    sdk_package = sdk_from.get("package") or sdk_from.get("source package")
    sdk_version = sdk_from.get("version") or sdk_from.get("unpacked")
    compiler = info["compilers"].get("CMAKE_CXX_COMPILER", {}).get("package") or "g++-mingw-w64-i686"
    none = "NOASSERTION"

    def package(ident, name, version, licence, supplier, comment, **extra):
        entry = {
            "SPDXID": ident,
            "name": name,
            "versionInfo": version or none,
            "supplier": supplier,
            "downloadLocation": none,
            "filesAnalyzed": False,
            "licenseConcluded": licence,
            "licenseDeclared": licence,
            "copyrightText": none,
            "comment": comment,
        }
        entry.update(extra)
        return entry

    setup_id = "SPDXRef-Package-Corvane-Setup"
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"Corvane_Setup.exe {info['commit']}",
        # One document a setup: the same commit with another payload is another setup.
        "documentNamespace": "https://www.tolva.example/spdx/corvane-setup/"
        + f"{info['commit']}-{digests(setup)[1]['checksumValue'][:16]}",
        "creationInfo": {
            "created": info["source_date"],
            "creators": ["Organization: TOLVA", "Tool: corvane-release-record"],
        },
        "packages": [
            package(
                setup_id,
                "Corvane_Setup.exe",
                info["commit"],
                none,
                "Organization: TOLVA",
                "The setup program, built from the commit of the source archive "
                + info["source_archive"],
                checksums=digests(setup)[1:],
                primaryPackagePurpose="INSTALL",
            ),
            package(
                "SPDXRef-Package-Corvane-Sources",
                "Corvane setup sources",
                info["commit"],
                none,
                "Organization: TOLVA",
                "The project's own code (src/, res/), compiled into the setup",
                primaryPackagePurpose="SOURCE",
            ),
            package(
                "SPDXRef-Package-LZMA-SDK",
                "LZMA SDK decoder (LzmaDec.c)",
                sdk["version"],
                "LicenseRef-LZMA-SDK-Public-Domain",
                "Person: Igor Pavlov",
                f"Compiled from {sdk['folder']}, Debian {sdk_package} {sdk_version}",
                primaryPackagePurpose="SOURCE",
            ),
            package(
                "SPDXRef-Package-MinGW-w64-runtime",
                "MinGW-w64 runtime (mingw-w64-i686-dev)",
                packages.get("mingw-w64-i686-dev"),
                "LicenseRef-MinGW-w64-runtime",
                "Organization: MinGW-w64 project",
                "The C runtime start-up code and import libraries, linked statically",
                primaryPackagePurpose="LIBRARY",
            ),
            package(
                "SPDXRef-Package-libgcc",
                "libgcc (static parts)",
                packages.get(compiler.replace("g++", "gcc")) or packages.get(compiler),
                "GPL-3.0-or-later WITH GCC-exception-3.1",
                "Organization: GNU Project",
                "Linked statically (-static); Debian package "
                + compiler.replace("g++", "gcc"),
                primaryPackagePurpose="LIBRARY",
            ),
            package(
                "SPDXRef-Package-libstdcxx",
                "libstdc++ (static parts)",
                packages.get(compiler),
                "GPL-3.0-or-later WITH GCC-exception-3.1",
                "Organization: GNU Project",
                "Linked statically (-static); Debian package " + compiler,
                primaryPackagePurpose="LIBRARY",
            ),
        ],
        "files": [],
        "relationships": [
            {
                "spdxElementId": "SPDXRef-DOCUMENT",
                "relationshipType": "DESCRIBES",
                "relatedSpdxElement": setup_id,
            },
            {
                "spdxElementId": setup_id,
                "relationshipType": "GENERATED_FROM",
                "relatedSpdxElement": "SPDXRef-Package-Corvane-Sources",
            },
        ],
        "hasExtractedLicensingInfos": [
            {
                "licenseId": "LicenseRef-LZMA-SDK-Public-Domain",
                "name": "LZMA SDK public domain dedication",
                "extractedText": "LZMA SDK is placed in the public domain (the SDK's sources say "
                '"Igor Pavlov : Public domain").',
            },
            {
                "licenseId": "LicenseRef-MinGW-w64-runtime",
                "name": "MinGW-w64 runtime licensing",
                "extractedText": "The MinGW-w64 runtime's files carry several licences (mostly "
                "ZPL-2.1, and public domain); see /usr/share/doc/mingw-w64-i686-dev/copyright "
                "of the Debian package.",
            },
        ],
    }
    for linked in ("LZMA-SDK", "MinGW-w64-runtime", "libgcc", "libstdcxx"):
        document["relationships"].append(
            {
                "spdxElementId": setup_id,
                "relationshipType": "STATIC_LINK",
                "relatedSpdxElement": "SPDXRef-Package-" + linked,
            }
        )
    names = []
    for folder, subfolders, files in os.walk(payload):
        subfolders.sort()
        for name in sorted(files):
            names.append(os.path.relpath(os.path.join(folder, name), payload).replace(os.sep, "/"))
    for name in sorted(names):
        ident = spdx_id("File-" + name)
        document["files"].append(
            {
                "SPDXID": ident,
                "fileName": "./" + name,
                "checksums": digests(os.path.join(payload, name)),
                "licenseConcluded": none,
                "copyrightText": none,
                "comment": "Packed into the setup and installed",
            }
        )
        document["relationships"].append(
            {"spdxElementId": setup_id, "relationshipType": "CONTAINS", "relatedSpdxElement": ident}
        )
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=2, ensure_ascii=False)
        f.write("\n")


def check_sbom(args):
    """What SPDX 2.3 requires of a document, its packages, files and relationships."""
    problems = []
    with open(args.file, encoding="utf-8") as f:
        document = json.load(f)

    def need(where, entry, *fields):
        for field in fields:
            if field not in entry or entry[field] in ("", None, []):
                problems.append(f"{where}: no {field}")

    need("document", document, "spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace",
         "creationInfo")
    if document.get("spdxVersion") != "SPDX-2.3":
        problems.append(f"document: spdxVersion {document.get('spdxVersion')!r}")
    if document.get("dataLicense") != "CC0-1.0":
        problems.append("document: dataLicense must be CC0-1.0")
    need("creationInfo", document.get("creationInfo", {}), "created", "creators")
    created = document.get("creationInfo", {}).get("created", "")
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", created):
        problems.append(f"creationInfo: created {created!r} is not YYYY-MM-DDThh:mm:ssZ")
    ids = {document.get("SPDXID")}
    for entry in document.get("packages", []):
        where = f"package {entry.get('name')}"
        need(where, entry, "SPDXID", "name", "downloadLocation")
        ids.add(entry.get("SPDXID"))
    for entry in document.get("files", []):
        where = f"file {entry.get('fileName')}"
        need(where, entry, "SPDXID", "fileName", "checksums")
        algorithms = {c.get("algorithm") for c in entry.get("checksums", [])}
        if "SHA1" not in algorithms:
            problems.append(f"{where}: no SHA1 checksum")
        for c in entry.get("checksums", []):
            size = {"SHA1": 40, "SHA256": 64}.get(c.get("algorithm"))
            if size and not re.fullmatch(f"[0-9a-f]{{{size}}}", c.get("checksumValue", "")):
                problems.append(f"{where}: {c.get('algorithm')} {c.get('checksumValue')!r}")
        ids.add(entry.get("SPDXID"))
    for ident in ids:
        if not re.fullmatch(r"SPDXRef-[A-Za-z0-9.-]+", ident or ""):
            problems.append(f"identifier {ident!r}")
    count = len(document.get("packages", [])) + len(document.get("files", [])) + 1
    if len(ids) != count:
        problems.append("identifiers are not unique")
    refs = {e["licenseId"] for e in document.get("hasExtractedLicensingInfos", [])}
    for entry in document.get("packages", []) + document.get("files", []):
        for field in ("licenseConcluded", "licenseDeclared"):
            for ref in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", entry.get(field, "")):
                if ref not in refs:
                    problems.append(f"{entry['SPDXID']}: {ref} is not defined")
    for r in document.get("relationships", []):
        for field in ("spdxElementId", "relatedSpdxElement"):
            if r.get(field) not in ids:
                problems.append(f"relationship names {r.get(field)!r}, which is not in the document")
    if not any(r.get("relationshipType") == "DESCRIBES" for r in document.get("relationships", [])):
        problems.append("document: describes nothing")
    for p in problems:
        print(f"{args.file}: {p}", file=sys.stderr)
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("buildinfo")
    for option in ("--build", "--commit", "--epoch", "--archive", "--out"):
        p.add_argument(option, required=True)
    p = commands.add_parser("sbom")
    for option in ("--build", "--buildinfo", "--out"):
        p.add_argument(option, required=True)
    p = commands.add_parser("check-sbom")
    p.add_argument("file")
    args = parser.parse_args()
    if args.command == "buildinfo":
        return buildinfo(args)
    if args.command == "sbom":
        return sbom(args)
    return check_sbom(args)


if __name__ == "__main__":
    sys.exit(main() or 0)
