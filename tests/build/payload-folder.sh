#!/usr/bin/env bash
# The publisher's payload folder is an input of every build, not of the configure
# only: after each change to the folder the next `cmake --build` packs what the folder
# holds then (read back from the setup's own resources), or stops with the name of the
# file it cannot carry (or one larger than the setup carries) and leaves no
# Corvane_Setup.exe. The cases run one after the
# other on one tree, as a publisher's edits do; the last one in a build without the
# SOURCE_DATE_EPOCH the tree was configured with, which keeps that time.
#   payload-folder.sh SOURCE-FOLDER SAMPLE-PAYLOAD-INPUT WORK-FOLDER
set -uo pipefail
sources=$1 sample=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
fresh_work
payload="$work/payload"
mkdir -p "$payload"
cp -r "$sample"/. "$payload"/
rm -f "$payload/Uninst.exe"
build="$work/build"
build_setup "$build" "$work/configure.log" -DCORVANE_PAYLOAD_DIR="$payload" || exit 1
own="$build/src/uninstaller/Uninst.exe" # the project's uninstaller, packed while the folder has none

packs() { python3 "$here/payload_check.py" packed "$build/Corvane_Setup.exe" "$payload" "$@" >>"$work/packed.log"; }
check "first build: the folder's files and the project's uninstaller are packed" 'packs "$own"'

# NAME | what is done to the folder | what the next build does: "packs", "packs-own"
# (the folder's files, the project's uninstaller) or "stops:TEXT" (TEXT in its output).
cases=(
  "an Uninst.exe added|cp \"\$payload/Corvane.exe\" \"\$payload/Uninst.exe\"|packs"
  "a document changed|printf '{\\\\rtf1 changed}' >\"\$payload/en/Readme.rtf\"|packs"
  "the folder's Uninst.exe changed|cp \"\$sample/Uninst.exe\" \"\$payload/Uninst.exe\"|packs"
  "the Uninst.exe removed again|rm \"\$payload/Uninst.exe\"|packs-own"
  "a file the setup carries removed|rm \"\$payload/Default.lng\"|stops:lacks Default.lng"
  "the file back|cp \"\$sample/Default.lng\" \"\$payload/Default.lng\"|packs-own"
  "an unknown file added|: >\"\$payload/Helper.dll\"|stops:Helper.dll: not one of the files the setup carries"
  "it removed, a folder of another language added|rm \"\$payload/Helper.dll\" && mkdir \"\$payload/de\" && cp \"\$sample/en/Readme.rtf\" \"\$payload/de/\"|stops:de/: a folder the setup does not carry"
  "an unknown file in a language folder|rm -r \"\$payload/de\" && : >\"\$payload/ja/Extra.txt\"|stops:ja/Extra.txt"
  "the folder clean again|rm \"\$payload/ja/Extra.txt\"|packs-own"
  "a help file grown past the largest|truncate -s 257M \"\$payload/en/Corvane.chm\"|stops:en/Corvane.chm is 269484032 bytes (257.0 MiB); a payload file may hold at most 268435456 bytes (256 MiB)"
  "it back|cp \"\$sample/en/Corvane.chm\" \"\$payload/en/\"|packs-own"
  "an Uninst.exe past the largest added|truncate -s 257M \"\$payload/Uninst.exe\"|stops:Uninst.exe is 269484032 bytes (257 MiB); the setup carries files of at most 256 MiB"
  "it removed|rm \"\$payload/Uninst.exe\"|packs-own"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name change expect <<<"$entry"
  eval "$change"
  cmake --build "$build" --target Corvane_Setup -j 2 >"$work/step.log" 2>&1
  status=$?
  case $expect in
    packs | packs-own)
      [ $status -eq 0 ] || tail -n 20 "$work/step.log"
      uninstaller=()
      [ "$expect" = packs-own ] && uninstaller=("$own")
      check "$name: the build goes through and packs what the folder holds" \
        '[ $status -eq 0 ] && packs "${uninstaller[@]}"' ;;
    stops:*)
      # CMake wraps its messages: read the output as one line.
      check "$name: the build stops naming it" \
        '[ $status -ne 0 ] && tr -s " \n" "  " <"$work/step.log" | grep -qF "${expect#stops:}"'
      check "$name: no Corvane_Setup.exe is left" '[ ! -e "$build/Corvane_Setup.exe" ]' ;;
  esac
done

# The configure a build starts runs in the build's environment: one without
# SOURCE_DATE_EPOCH keeps the time the tree was configured with, not the last commit's.
cp "$payload/Corvane.exe" "$payload/Uninst.exe"
env -u SOURCE_DATE_EPOCH cmake --build "$build" --target Corvane_Setup -j 2 >"$work/step.log" 2>&1
status=$?
[ $status -eq 0 ] || tail -n 20 "$work/step.log"
check "a build without SOURCE_DATE_EPOCH configures anew for the folder and packs it" \
  '[ $status -eq 0 ] && packs && grep -q "Release time stamp: $SOURCE_DATE_EPOCH (SOURCE_DATE_EPOCH of an earlier" "$work/step.log"'
check "and the setup keeps the time the tree was configured with" \
  'python3 "$here/release_check.py" checksum --time "$SOURCE_DATE_EPOCH" "$build/Corvane_Setup.exe" >>"$work/packed.log"'
[ $fail -eq 0 ] || cat "$work/packed.log"
exit $fail
