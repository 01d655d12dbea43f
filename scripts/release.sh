#!/usr/bin/env bash
# A release in one command: builds Corvane_Setup.exe from a clean tree of the current
# commit (its git archive, unpacked into a folder of its own), builds it a second
# time in another fresh folder, and writes dist/ only when both are the same bytes:
#   Corvane_Setup.exe                 the setup (signed when the settings sign)
#   corvane-<commit>-source.tar.gz    the commit's sources and the file SOURCE_DATE_EPOCH,
#                                     so that a build of it gives the same setup
#   buildinfo.json                    what built it: commit, time, Debian release,
#                                     package and compiler versions, the settings
#   Corvane_Setup.spdx.json           SPDX 2.3 bill of materials: what is compiled into
#                                     the setup and each payload file with its SHA-256
#   SHA256SUMS                        the hashes of all of the above
# The settings are the publisher's: those of build-publisher/ (cmake --preset publisher
# -D...) when it is configured, else the sample's; -D settings given here come on top.
#   release.sh [--allow-dirty] [--dist FOLDER] [--jobs N] [-DNAME=VALUE ...]
# The time is SOURCE_DATE_EPOCH when set, else the commit's time. For the release's
# own tests only: CORVANE_RELEASE_SECOND_TREE_HOOK, a shell command run in the second
# tree's source folder before its build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist="$root/dist" jobs=$(nproc) allow_dirty=0 given=()
while [ $# -gt 0 ]; do
  case "$1" in
    --allow-dirty) allow_dirty=1; shift ;;
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -D?*) given+=("$1"); shift ;;
    *) echo "usage: release.sh [--allow-dirty] [--dist FOLDER] [--jobs N] [-DNAME=VALUE ...]" >&2; exit 2 ;;
  esac
done
say() { echo "release: $*"; }
die() { echo "release: $*" >&2; exit 1; }

git -C "$root" rev-parse --verify -q HEAD >/dev/null || die "$root is not a git checkout with a commit"
commit=$(git -C "$root" rev-parse HEAD)
short=${commit:0:12}
# The previous release goes first: a release that stops leaves no dist/ to ship. A
# folder that holds anything else is not a release's, and stays.
if [ -d "$dist" ]; then
  for file in "$dist"/* "$dist"/.[!.]*; do
    [ -e "$file" ] || continue
    case "$(basename "$file")" in
      Corvane_Setup.exe | SHA256SUMS | buildinfo.json | Corvane_Setup.spdx.json | corvane-*-source.tar.gz) ;;
      *) die "$dist holds $(basename "$file"), which is not a file of a release: give another --dist" ;;
    esac
  done
fi
rm -rf "$dist"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  if [ "$allow_dirty" = 0 ]; then
    git -C "$root" status --short --untracked-files=no >&2
    die "the work tree has changes that are not committed: a release is built from the commit" \
        "($short), so commit them first (or --allow-dirty to release the commit without them)"
  fi
  echo "release: warning: the work tree's uncommitted changes are not in this release of $short" >&2
fi
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct HEAD)}
[[ "$epoch" =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH=$epoch is not a number of seconds"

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
        [ -z "$value" ] || say "build-publisher/ keeps the time $value; the release takes $epoch" \
                               "(SOURCE_DATE_EPOCH, else the commit's)"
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
timestamp_url=""
for s in "${settings[@]}"; do
  case "$s" in
    -DCORVANE_SIGN_TIMESTAMP_URL=*) timestamp_url=${s#*=} ;;
    -DCORVANE_RELEASE_TIME=* | -DCORVANE_RELEASE_TIME:*=*)
      die "the release time is SOURCE_DATE_EPOCH (else the commit's), not ${s#-D}: it is written" \
          "into the source archive, so that a build of it gives the same setup" ;;
  esac
done
if [ -n "$timestamp_url" ]; then
  die "CORVANE_SIGN_TIMESTAMP_URL is set ($timestamp_url): a time-stamp server's" \
      "counter-signature differs at every build, so no second build can show that the release" \
      "is reproducible. Release without it: bash scripts/release.sh -DCORVANE_SIGN_TIMESTAMP_URL=" \
      "(the signatures then carry the release time)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
staging="$work/dist"
mkdir -p "$staging"

# The source archive: the commit's tree and the time that reproduces it.
archive="corvane-$short-source.tar.gz"
prefix="corvane-$short"
mkdir -p "$work/extra"
echo "$epoch" >"$work/extra/SOURCE_DATE_EPOCH"
touch -d "@$epoch" "$work/extra/SOURCE_DATE_EPOCH"
git -C "$root" archive --format=tar --prefix="$prefix/" --add-file="$work/extra/SOURCE_DATE_EPOCH" HEAD |
  gzip -n -9 >"$staging/$archive"
say "source archive $archive (commit $short, SOURCE_DATE_EPOCH $epoch)"

# One build: the archive unpacked into TREE/$prefix, built in TREE/build; the file
# SOURCE_DATE_EPOCH sets the time, as for anyone who builds the archive.
build_tree() { # TREE [HOOK]
  local tree=$1 hook=${2:-}
  mkdir -p "$tree"
  tar -xzf "$staging/$archive" -C "$tree"
  if [ -n "$hook" ]; then (cd "$tree/$prefix" && sh -c "$hook"); fi
  say "building in $tree ..."
  if ! { env -u SOURCE_DATE_EPOCH cmake -S "$tree/$prefix" -B "$tree/build" \
           -DCMAKE_TOOLCHAIN_FILE="$tree/$prefix/cmake/toolchain-mingw-i686.cmake" "${settings[@]}" &&
         env -u SOURCE_DATE_EPOCH cmake --build "$tree/build" --target Corvane_Setup -j "$jobs"; } \
       >"$tree/build.log" 2>&1; then
    tail -n 40 "$tree/build.log" >&2
    die "the build in $tree failed (its log is above); no release"
  fi
}
first="$work/first"
second="$work/second tree"
build_tree "$first"
build_tree "$second" "${CORVANE_RELEASE_SECOND_TREE_HOOK:-}"

# The setup and each file it carries, byte for byte.
differ=()
cmp -s "$first/build/Corvane_Setup.exe" "$second/build/Corvane_Setup.exe" || differ+=(Corvane_Setup.exe)
while IFS= read -r -d '' file; do
  name=${file#"$first/build/"}
  cmp -s "$file" "$second/build/$name" 2>/dev/null || differ+=("$name")
done < <(find "$first/build/payload-input" -type f -print0 | sort -z)
while IFS= read -r -d '' file; do
  name=${file#"$second/build/"}
  [ -e "$first/build/$name" ] || differ+=("$name (only in the second build)")
done < <(find "$second/build/payload-input" -type f -print0 | sort -z)
if [ "${#differ[@]}" -gt 0 ]; then
  echo "release: the two builds of $short differ; not released. Files that differ:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
say "the second build is the same: $(sha256sum <"$first/build/Corvane_Setup.exe" | cut -c1-64)"

cp "$first/build/Corvane_Setup.exe" "$staging/"
python3 "$root/scripts/release-record.py" buildinfo --build "$first/build" --commit "$commit" \
  --epoch "$epoch" --archive "$archive" --out "$staging/buildinfo.json"
python3 "$root/scripts/release-record.py" sbom --build "$first/build" \
  --buildinfo "$staging/buildinfo.json" --out "$staging/Corvane_Setup.spdx.json"
# SPDX's own validator when installed (Debian 12 and 13 do not package it), else the
# document's structure.
if command -v pyspdxtools >/dev/null 2>&1; then
  pyspdxtools -i "$staging/Corvane_Setup.spdx.json" >"$work/spdx.log" 2>&1 ||
    { cat "$work/spdx.log" >&2; die "the bill of materials does not validate"; }
else
  python3 "$root/scripts/release-record.py" check-sbom "$staging/Corvane_Setup.spdx.json" ||
    die "the bill of materials is not a valid SPDX 2.3 document"
fi
# A signed setup whose programs are not all signed shows an unknown publisher for those.
if grep -q '"signed": true' "$staging/buildinfo.json"; then
  while IFS= read -r -d '' program; do
    osslsigncode extract-signature -in "$program" -out "$work/signature" >/dev/null 2>&1 ||
      echo "release: warning: the setup is signed, but it carries ${program#"$first/build/payload-input/"} unsigned" >&2
    rm -f "$work/signature"
  done < <(find "$first/build/payload-input" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
fi
(cd "$staging" && sha256sum Corvane_Setup.exe "$archive" buildinfo.json Corvane_Setup.spdx.json >SHA256SUMS)

mkdir -p "$(dirname "$dist")"
mv "$staging" "$dist"
say "released $short into $dist:"
(cd "$dist" && ls -l | sed 1d)
