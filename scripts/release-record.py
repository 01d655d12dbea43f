#!/usr/bin/env python3
"""The records of a release (scripts/release.sh calls this).

  release-record.py buildinfo --build DIR --commit C --epoch N --archive NAME
                              --unsigned-sha256 HASH --out FILE
      what built the setup: the commit, the time, the Debian release, the versions of
      the packages and the compiler, the build settings (read from DIR's cache) but
      for local paths, the signing certificate's fingerprint, the payload's hashes
  release-record.py sbom --build DIR --buildinfo FILE --out FILE [--cyclonedx FILE]
      an SPDX 2.3 JSON bill of materials of DIR's setup: what is compiled into it and
      each file of its payload with its hashes; the same as CycloneDX 1.6 JSON
  release-record.py check-sbom FILE
      the SPDX 2.3 rules the document must keep (Debian packages no SPDX validator):
      required fields, identifiers, checksums, references, and the files of a package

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
import uuid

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
    return {"version": version, "from": source}


# Settings that name the publisher's own files or hold a secret's whereabouts: the
# record says what they are instead (the certificate's fingerprint, the payload's
# hashes), never where they are.
PRIVATE_SETTINGS = ("CORVANE_SIGN_COMMAND", "CORVANE_SIGN_PKCS11_KEY")


def payload_hashes(build):
    folder = os.path.join(build, "payload-input")
    hashes = {}
    for top, subfolders, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            hashes[os.path.relpath(path, folder).replace(os.sep, "/")] = digests(path)[1]["checksumValue"]
    return dict(sorted(hashes.items()))


def buildinfo(args):
    cache = read_cache(args.build)
    all_settings = {
        name: value
        for name, (kind, value) in sorted(cache.items())
        if SETTING.match(f"{name}:{kind}={value}") and kind not in ("INTERNAL", "STATIC")
    }
    settings = {
        name: value
        for name, value in all_settings.items()
        if cache[name][0] not in ("PATH", "FILEPATH")
        and name not in PRIVATE_SETTINGS
        and not value.startswith(("/", "~"))
    }
    method = cache.get("CORVANE_SIGN_METHOD", ("", ""))[1]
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
        "lzma_sdk": lzma_sdk(all_settings.get("CORVANE_LZMA_SDK_DIR", "")),
        "settings": settings,
        "payload": {
            "from": "the publisher's folder" if all_settings.get("CORVANE_PAYLOAD_DIR") else "the sample",
            "files_sha256": payload_hashes(args.build),
        },
        "signed": bool(method),
        "signing": {
            "method": method or None,
            "certificate_sha256": cache.get("CORVANE_SIGN_CERT_SHA256", ("", ""))[1] or None,
            "timestamp_url": all_settings.get("CORVANE_SIGN_TIMESTAMP_URL") or None,
        },
        # What a build of the source archive with signing off gives, key or not.
        "unsigned_setup_sha256": args.unsigned_sha256,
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


NONE = "NOASSERTION"
SETUP_ID = "SPDXRef-Package-Corvane-Setup"
MAKER = "Organization: TOLVA"


def spdx_package(ident, name, version, licence, supplier, comment, **extra):
    """One SPDX package entry; what the fields of every kind have in common."""
    entry = {
        "SPDXID": ident,
        "name": name,
        "versionInfo": version or NONE,
        "supplier": supplier,
        "downloadLocation": NONE,
        "filesAnalyzed": False,
        "licenseConcluded": licence,
        "licenseDeclared": licence,
        "copyrightText": NONE,
        "comment": comment,
    }
    entry.update(extra)
    return entry


def setup_package(info, setup, version_tag):
    """The setup itself: what the document describes."""
    return spdx_package(
        SETUP_ID,
        "Corvane_Setup.exe",
        version_tag,
        NONE,
        MAKER,
        f"The setup program of {version_tag}, built from commit {info['commit']} "
        + "(the source archive " + info["source_archive"] + "); its files are those it installs",
        checksums=digests(setup)[1:],
        primaryPackagePurpose="INSTALL",
        sourceInfo="built from commit " + info["commit"],
    )


def source_package(info):
    """The project's own code, which the setup is generated from."""
    return spdx_package(
        "SPDXRef-Package-Corvane-Sources",
        "Corvane setup sources",
        info["commit"],
        NONE,
        MAKER,
        "The project's own code (src/, res/), compiled into the setup",
        primaryPackagePurpose="SOURCE",
    )


# The packages linked statically into the setup, by the name their SPDX ID ends in.
LINKED = ("LZMA-SDK", "MinGW-w64-runtime", "libgcc", "libstdcxx")


def linked_packages(info):
    """What is linked statically into the setup: the decoder's sources and the
    compiler's run-time parts, each with the Debian package it came from."""
    packages = info["packages"]
    sdk = info["lzma_sdk"]
    sdk_from = sdk["from"]
    sdk_package = sdk_from.get("package") or sdk_from.get("source package")
    sdk_version = sdk_from.get("version") or sdk_from.get("unpacked")
    compiler = info["compilers"].get("CMAKE_CXX_COMPILER", {}).get("package") or "g++-mingw-w64-i686"
    gnu = "GPL-3.0-or-later WITH GCC-exception-3.1"
    return [
        spdx_package(
            "SPDXRef-Package-LZMA-SDK",
            "LZMA SDK decoder (LzmaDec.c)",
            sdk["version"],
            "LicenseRef-LZMA-SDK-Public-Domain",
            "Person: Igor Pavlov",
            f"Compiled from Debian {sdk_package} {sdk_version}",
            primaryPackagePurpose="SOURCE",
        ),
        spdx_package(
            "SPDXRef-Package-MinGW-w64-runtime",
            "MinGW-w64 runtime (mingw-w64-i686-dev)",
            packages.get("mingw-w64-i686-dev"),
            "LicenseRef-MinGW-w64-runtime",
            "Organization: MinGW-w64 project",
            "The C runtime start-up code and import libraries, linked statically",
            primaryPackagePurpose="LIBRARY",
        ),
        spdx_package(
            "SPDXRef-Package-libgcc",
            "libgcc (static parts)",
            packages.get(compiler.replace("g++", "gcc")) or packages.get(compiler),
            gnu,
            "Organization: GNU Project",
            "Linked statically (-static); Debian package " + compiler.replace("g++", "gcc"),
            primaryPackagePurpose="LIBRARY",
        ),
        spdx_package(
            "SPDXRef-Package-libstdcxx",
            "libstdc++ (static parts)",
            packages.get(compiler),
            gnu,
            "Organization: GNU Project",
            "Linked statically (-static); Debian package " + compiler,
            primaryPackagePurpose="LIBRARY",
        ),
    ]


# The licences of the linked packages that SPDX's list does not name.
EXTRACTED_LICENCES = [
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
]


def payload_files(payload):
    """The files the setup carries and installs, by their paths below the payload
    folder, in order."""
    names = []
    for folder, subfolders, files in os.walk(payload):
        subfolders.sort()
        for name in sorted(files):
            names.append(os.path.relpath(os.path.join(folder, name), payload).replace(os.sep, "/"))
    return [
        {
            "SPDXID": spdx_id("File-" + name),
            "fileName": "./" + name,
            "checksums": digests(os.path.join(payload, name)),
            "licenseConcluded": NONE,
            "copyrightText": NONE,
            "comment": "Packed into the setup and installed",
        }
        for name in sorted(names)
    ]


def relationship(element, kind, related):
    return {"spdxElementId": element, "relationshipType": kind, "relatedSpdxElement": related}


def relationships(files):
    """The document describes the setup, which is generated from the sources, links the
    linked packages and contains the files."""
    return (
        [
            relationship("SPDXRef-DOCUMENT", "DESCRIBES", SETUP_ID),
            relationship(SETUP_ID, "GENERATED_FROM", "SPDXRef-Package-Corvane-Sources"),
        ]
        + [relationship(SETUP_ID, "STATIC_LINK", "SPDXRef-Package-" + linked) for linked in LINKED]
        + [relationship(SETUP_ID, "CONTAINS", f["SPDXID"]) for f in files]
    )


def mark_files_analysed(setup_entry, files):
    """The setup's files are analysed (SPDX 2.3, 7.8): it carries them, so it says so,
    with their verification code."""
    setup_entry["filesAnalyzed"] = True
    setup_entry["licenseInfoFromFiles"] = [NONE]
    setup_entry["hasFiles"] = [f["SPDXID"] for f in files]
    setup_entry["packageVerificationCode"] = {"packageVerificationCodeValue": verification_code(files)}


def write_json(path, document):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=2, ensure_ascii=False)
        f.write("\n")


def sbom(args):
    with open(args.buildinfo, encoding="utf-8") as f:
        info = json.load(f)
    setup = os.path.join(args.build, "Corvane_Setup.exe")
    version_tag = info["settings"].get("CORVANE_VERSION_TAG") or info["commit"]
    setup_entry = setup_package(info, setup, version_tag)
    files = payload_files(os.path.join(args.build, "payload-input"))
    mark_files_analysed(setup_entry, files)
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
            "creators": [MAKER, "Tool: corvane-release-record"],
        },
        "packages": [setup_entry, source_package(info)] + linked_packages(info),
        "files": files,
        "relationships": relationships(files),
        "hasExtractedLicensingInfos": EXTRACTED_LICENCES,
    }
    write_json(args.out, document)
    if args.cyclonedx:
        write_json(args.cyclonedx, cyclonedx(document, info, version_tag))


def verification_code(files):
    """SPDX 2.3, 7.9: the SHA-1 of the files' SHA-1 values, sorted and joined."""
    values = sorted(c["checksumValue"] for f in files for c in f["checksums"] if c["algorithm"] == "SHA1")
    return hashlib.sha1("".join(values).encode("ascii")).hexdigest()


def cyclonedx(spdx, info, version_tag):
    """The SPDX document's contents as CycloneDX 1.6: the setup, what is linked into
    it and the files it carries."""
    algorithms = {"SHA1": "SHA-1", "SHA256": "SHA-256"}

    def hashes(checksums):
        return [{"alg": algorithms[c["algorithm"]], "content": c["checksumValue"]} for c in checksums]

    def licences(expression):
        if expression == "NOASSERTION":
            return []
        if expression.startswith("LicenseRef-"):
            names = {e["licenseId"]: e["name"] for e in spdx["hasExtractedLicensingInfos"]}
            return [{"license": {"name": names[expression]}}]
        return [{"expression": expression}]

    setup, *linked = spdx["packages"]
    component = {
        "type": "application",
        "bom-ref": setup["SPDXID"],
        "name": setup["name"],
        "version": version_tag,
        "supplier": {"name": "TOLVA"},
        "hashes": hashes(setup["checksums"]),
        "description": setup["comment"],
    }
    components = []
    for entry in linked:
        item = {
            "type": "library",
            "bom-ref": entry["SPDXID"],
            "name": entry["name"],
            "description": entry["comment"],
        }
        if entry["versionInfo"] != "NOASSERTION":
            item["version"] = entry["versionInfo"]
        if licences(entry["licenseDeclared"]):
            item["licenses"] = licences(entry["licenseDeclared"])
        components.append(item)
    for entry in spdx["files"]:
        components.append(
            {
                "type": "file",
                "bom-ref": entry["SPDXID"],
                "name": entry["fileName"][2:],
                "hashes": hashes(entry["checksums"]),
                "description": entry["comment"],
            }
        )
    linked_ids = [r["relatedSpdxElement"] for r in spdx["relationships"]
                  if r["relationshipType"] in ("STATIC_LINK", "GENERATED_FROM")]
    serial = uuid.uuid5(uuid.NAMESPACE_URL, spdx["documentNamespace"])
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.6",
        "serialNumber": f"urn:uuid:{serial}",
        "version": 1,
        "metadata": {
            "timestamp": info["source_date"],
            "tools": {"components": [{"type": "application", "name": "corvane-release-record"}]},
            "component": component,
            "properties": [{"name": "corvane:commit", "value": info["commit"]}],
        },
        "components": components,
        "dependencies": [
            {"ref": setup["SPDXID"], "dependsOn": linked_ids},
        ] + [{"ref": ident} for ident in linked_ids],
    }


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
    # A package whose files are not analysed contains none (7.8.1); one whose files are
    # gives their verification code (7.9).
    files = {f.get("SPDXID"): f for f in document.get("files", [])}
    for entry in document.get("packages", []):
        contained = [r["relatedSpdxElement"] for r in document.get("relationships", [])
                     if r.get("spdxElementId") == entry.get("SPDXID")
                     and r.get("relationshipType") == "CONTAINS" and r.get("relatedSpdxElement") in files]
        contained += [ident for ident in entry.get("hasFiles", []) if ident in files]
        where = f"package {entry.get('name')}"
        if entry.get("filesAnalyzed", True) is False:
            if contained:
                problems.append(f"{where}: filesAnalyzed is false, but it contains {len(set(contained))} files")
            if "packageVerificationCode" in entry:
                problems.append(f"{where}: filesAnalyzed is false, but it has a packageVerificationCode")
        elif contained:
            code = entry.get("packageVerificationCode", {}).get("packageVerificationCodeValue")
            expected = verification_code([files[i] for i in sorted(set(contained))])
            if code != expected:
                problems.append(f"{where}: packageVerificationCode {code!r}, its files give {expected}")
    if not any(r.get("relationshipType") == "DESCRIBES" for r in document.get("relationships", [])):
        problems.append("document: describes nothing")
    for p in problems:
        print(f"{args.file}: {p}", file=sys.stderr)
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("buildinfo")
    for option in ("--build", "--commit", "--epoch", "--archive", "--unsigned-sha256", "--out"):
        p.add_argument(option, required=True)
    p = commands.add_parser("sbom")
    for option in ("--build", "--buildinfo", "--out"):
        p.add_argument(option, required=True)
    p.add_argument("--cyclonedx")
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
