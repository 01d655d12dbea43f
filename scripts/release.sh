#!/usr/bin/env bash
# A release in one command. It puts the current commit into a source archive, builds
# the setup from it unsigned in two fresh folders and compares them byte for byte
# (anyone can repeat that without the key); when the settings sign, it then builds it
# once more from the archive, signed (with a time-stamp server when one is set), and
# checks that this build carries the same files, their signatures aside. dist/:
#   Corvane_Setup.exe                 the setup (signed when the settings sign)
#   Corvane_Setup.unsigned.sha256     the SHA-256 of the unsigned setup, which anyone's
#                                     build of the source archive with signing off gives
#   corvane-<commit>-source.tar.gz    the commit's sources and the file SOURCE_DATE_EPOCH,
#                                     so that a build of it gives the same setup
#   buildinfo.json                    what built it: commit, time, Debian release,
#                                     package and compiler versions, the settings (no
#                                     local paths: the certificate's fingerprint and the
#                                     payload files' hashes instead)
#   Corvane_Setup.spdx.json           SPDX 2.3 bill of materials: what is compiled into
#                                     the setup and each payload file with its hashes
#   Corvane_Setup.cdx.json            the same as CycloneDX 1.6, checked against its schema
#   SHA256SUMS                        the hashes of all of the above
# dist/ is written beside (dist.new) and put in place at the end: a release that stops
# leaves the last one as it was.
# The settings are the publisher's: those of build-publisher/ (cmake --preset publisher
# -D...) when it is configured, else the sample's; -D settings given here come on top.
#   release.sh [--allow-dirty] [--dist FOLDER] [--jobs N] [--source-date-epoch SECONDS]
#              [-DNAME=VALUE ...]
# The time is the commit's. A SOURCE_DATE_EPOCH in the environment must say the same;
# another time is taken only from --source-date-epoch.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage="usage: release.sh [--allow-dirty] [--dist FOLDER] [--jobs N] [--source-date-epoch SECONDS] [-DNAME=VALUE ...]"
dist="$root/dist" jobs=$(nproc) allow_dirty=0 given=() chosen_epoch=""
while [ $# -gt 0 ]; do
  case "$1" in
    --allow-dirty) allow_dirty=1; shift ;;
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --source-date-epoch) chosen_epoch=$2; shift 2 ;;
    -D?*) given+=("$1"); shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
say() { echo "release: $*"; }
die() { echo "release: $*" >&2; exit 1; }

git -C "$root" rev-parse --verify -q HEAD >/dev/null || die "$root is not a git checkout with a commit"
commit=$(git -C "$root" rev-parse HEAD)
short=${commit:0:12}
staging="$dist.new"
# A folder that holds anything else than a release's files is not a release's, and
# stays. A dist.new is what a release that was stopped left behind.
for folder in "$dist" "$staging" "$dist.old"; do
  [ -d "$folder" ] || continue
  for file in "$folder"/* "$folder"/.[!.]*; do
    [ -e "$file" ] || continue
    case "$(basename "$file")" in
      Corvane_Setup.exe | Corvane_Setup.unsigned.sha256 | SHA256SUMS | buildinfo.json | \
        Corvane_Setup.spdx.json | Corvane_Setup.cdx.json | corvane-*-source.tar.gz) ;;
      *) die "$folder holds $(basename "$file"), which is not a file of a release: give another --dist" ;;
    esac
  done
done
# Untracked files count: a new source file that is not committed is not released.
if [ -n "$(git -C "$root" status --porcelain)" ]; then
  if [ "$allow_dirty" = 0 ]; then
    git -C "$root" status --short >&2
    die "the work tree has changes or new files that are not committed: a release is built" \
        "from the commit ($short), so commit them first (or --allow-dirty to release the" \
        "commit without them)"
  fi
  echo "release: warning: the work tree's uncommitted changes are not in this release of $short" >&2
fi
commit_time=$(git -C "$root" log -1 --format=%ct HEAD)
if [ -n "$chosen_epoch" ]; then
  epoch=$chosen_epoch
  [ "$epoch" = "$commit_time" ] || say "the release time is $epoch (--source-date-epoch), not the commit's $commit_time"
elif [ -n "${SOURCE_DATE_EPOCH+set}" ] && [ "$SOURCE_DATE_EPOCH" != "$commit_time" ]; then
  die "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH is set in the environment, but the commit's time is" \
      "$commit_time: a release takes the commit's time. Unset it, or release with that time on" \
      "purpose: --source-date-epoch $SOURCE_DATE_EPOCH"
else
  epoch=$commit_time
fi
[[ "$epoch" =~ ^[0-9]+$ ]] || die "the release time $epoch is not a number of seconds"

# The publisher's settings, as the publisher preset keeps them in build-publisher/:
# the CORVANE_* choices (not the tests: a release builds only the setup).
settings=()
cache="$root/build-publisher/CMakeCache.txt"
if [ -f "$cache" ]; then
  while IFS= read -r line; do
    name=${line%%:*} value=${line#*=}
    case "$name" in
      CORVANE_BUILD_TESTS) continue ;;
      CORVANE_RELEASE_TIME)
        # The release's time is its own (above), written into the source archive.
        [ -z "$value" ] || say "build-publisher/ keeps the time $value; the release takes $epoch"
        continue ;;
    esac
    settings+=("-D$name=$value")
  done < <(grep -E '^CORVANE_[A-Z0-9_]+:(BOOL|PATH|FILEPATH|STRING|UNINITIALIZED)=' "$cache")
  say "the settings of build-publisher/: ${settings[*]:-(none)}"
else
  say "build-publisher/ is not configured: the sample's settings"
fi
settings+=("${given[@]}" -DCORVANE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release)
# The last setting of a name counts, as on cmake's command line.
declare -A last=()
for s in "${settings[@]}"; do
  name=${s#-D} name=${name%%=*} name=${name%%:*}
  last[$name]=${s#*=}
done
[ -z "${last[CORVANE_RELEASE_TIME]+set}" ] ||
  die "the release time is the commit's (or --source-date-epoch), not -DCORVANE_RELEASE_TIME:" \
      "it is written into the source archive, so that a build of it gives the same setup"
signs=""
for method in CORVANE_SIGN_PKCS12 CORVANE_SIGN_PKCS11_MODULE CORVANE_SIGN_COMMAND; do
  [ -z "${last[$method]:-}" ] || signs=$method
done
# The compared builds are unsigned: what is reproducible without the key.
unsigned=("${settings[@]}" -DCORVANE_SIGN_PKCS12= -DCORVANE_SIGN_PKCS11_MODULE= -DCORVANE_SIGN_COMMAND=)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
sources="$work/sources"
mkdir -p "$sources"

# The source archive: the commit's tree and the time that reproduces it.
archive="corvane-$short-source.tar.gz"
prefix="corvane-$short"
mkdir -p "$work/extra"
echo "$epoch" >"$work/extra/SOURCE_DATE_EPOCH"
touch -d "@$epoch" "$work/extra/SOURCE_DATE_EPOCH"
git -C "$root" archive --format=tar --prefix="$prefix/" --add-file="$work/extra/SOURCE_DATE_EPOCH" HEAD |
  gzip -n -9 >"$sources/$archive"
say "source archive $archive (commit $short, SOURCE_DATE_EPOCH $epoch)"

# One build: the archive unpacked into TREE/$prefix, built in TREE/build; the file
# SOURCE_DATE_EPOCH sets the time, as for anyone who builds the archive.
build_tree() { # TREE SETTINGS...
  local tree=$1
  shift
  mkdir -p "$tree"
  tar -xzf "$sources/$archive" -C "$tree"
  say "building in $tree ..."
  if ! { env -u SOURCE_DATE_EPOCH cmake -S "$tree/$prefix" -B "$tree/build" \
           -DCMAKE_TOOLCHAIN_FILE="$tree/$prefix/cmake/toolchain-mingw-i686.cmake" "$@" &&
         env -u SOURCE_DATE_EPOCH cmake --build "$tree/build" --target Corvane_Setup -j "$jobs"; } \
       >"$tree/build.log" 2>&1; then
    tail -n 40 "$tree/build.log" >&2
    die "the build in $tree failed (its log is above); no release"
  fi
}
payload_files() { (cd "$1/build/payload-input" && find . -type f -printf '%P\n' | sort); }
first="$work/first"
second="$work/second tree"
build_tree "$first" "${unsigned[@]}"
build_tree "$second" "${unsigned[@]}"

# The setup and each file it carries, byte for byte.
differ=()
cmp -s "$first/build/Corvane_Setup.exe" "$second/build/Corvane_Setup.exe" || differ+=(Corvane_Setup.exe)
while IFS= read -r name; do
  cmp -s "$first/build/payload-input/$name" "$second/build/payload-input/$name" 2>/dev/null ||
    differ+=("payload-input/$name")
done < <(payload_files "$first")
while IFS= read -r name; do
  [ -e "$first/build/payload-input/$name" ] || differ+=("payload-input/$name (only in the second build)")
done < <(payload_files "$second")
if [ "${#differ[@]}" -gt 0 ]; then
  echo "release: the two builds of $short differ; not released. Files that differ:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
unsigned_sha=$(sha256sum <"$first/build/Corvane_Setup.exe" | cut -c1-64)
say "the second build is the same: $unsigned_sha (unsigned)"

final="$first"
if [ -n "$signs" ]; then
  # Signed once, in a build of its own: the programs inside the setup are signed
  # before they are packed, so the signed setup is not the unsigned one plus a
  # signature. What it carries is: each file the same, the programs but for their
  # signatures.
  final="$work/signed"
  build_tree "$final" "" "${settings[@]}"
  strip() { rm -f "$2"; osslsigncode remove-signature -in "$1" -out "$2" >/dev/null 2>&1 || cp "$1" "$2"; }
  differ=()
  [ "$(payload_files "$final")" = "$(payload_files "$first")" ] || differ+=("the list of files")
  while IFS= read -r name; do
    if cmp -s "$first/build/payload-input/$name" "$final/build/payload-input/$name"; then continue; fi
    strip "$first/build/payload-input/$name" "$work/compared"
    strip "$final/build/payload-input/$name" "$work/signed-compared"
    cmp -s "$work/compared" "$work/signed-compared" || differ+=("payload-input/$name")
  done < <(payload_files "$first")
  if [ "${#differ[@]}" -gt 0 ]; then
    echo "release: the signed build of $short carries other files than the compared ones; not released:" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  declare -A key_kinds=([CORVANE_SIGN_PKCS12]="the PKCS#12 key" [CORVANE_SIGN_PKCS11_MODULE]="the PKCS#11 token's key"
                        [CORVANE_SIGN_COMMAND]="the signing command")
  say "signed with ${key_kinds[$signs]}${last[CORVANE_SIGN_TIMESTAMP_URL]:+, time-stamped by ${last[CORVANE_SIGN_TIMESTAMP_URL]}}:" \
      "$(sha256sum <"$final/build/Corvane_Setup.exe" | cut -c1-64)"
fi

rm -rf "$staging"
mkdir -p "$staging"
mv "$sources/$archive" "$staging/"
cp "$final/build/Corvane_Setup.exe" "$staging/"
echo "$unsigned_sha  Corvane_Setup.exe" >"$staging/Corvane_Setup.unsigned.sha256"
python3 "$root/scripts/release-record.py" buildinfo --build "$final/build" --commit "$commit" \
  --epoch "$epoch" --archive "$archive" --unsigned-sha256 "$unsigned_sha" --out "$staging/buildinfo.json"
python3 "$root/scripts/release-record.py" sbom --build "$final/build" \
  --buildinfo "$staging/buildinfo.json" --out "$staging/Corvane_Setup.spdx.json" \
  --cyclonedx "$staging/Corvane_Setup.cdx.json"
# Debian packages no SPDX validator, npm has none: the SPDX document's rules are
# checked here, and the CycloneDX document by the CycloneDX project's own library
# against the format's schema (scripts/bootstrap.sh installs it).
python3 "$root/scripts/release-record.py" check-sbom "$staging/Corvane_Setup.spdx.json" ||
  die "the bill of materials is not a valid SPDX 2.3 document"
node "$root/scripts/release-check-bom.js" "$staging/Corvane_Setup.cdx.json" ||
  die "the CycloneDX bill of materials does not validate"
# A signed setup whose programs are not all signed shows an unknown publisher for those.
if [ -n "$signs" ]; then
  while IFS= read -r -d '' program; do
    osslsigncode extract-signature -in "$program" -out "$work/signature" >/dev/null 2>&1 ||
      echo "release: warning: the setup is signed, but it carries ${program#"$final/build/payload-input/"} unsigned" >&2
    rm -f "$work/signature"
  done < <(find "$final/build/payload-input" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
fi
(cd "$staging" && sha256sum Corvane_Setup.exe Corvane_Setup.unsigned.sha256 "$archive" buildinfo.json \
   Corvane_Setup.spdx.json Corvane_Setup.cdx.json >SHA256SUMS)

# The last release goes only now, for this one.
mkdir -p "$(dirname "$dist")"
rm -rf "$dist.old"
if [ -e "$dist" ]; then mv "$dist" "$dist.old"; fi
mv "$staging" "$dist"
rm -rf "$dist.old"
say "released $short into $dist:"
(cd "$dist" && ls -l | sed 1d)
