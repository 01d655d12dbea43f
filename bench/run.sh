#!/usr/bin/env bash
# Measures Corvane_Setup.exe beside an NSIS installer of the same payload, run both
# silently (/S) and through its pages, under Wine in a warm prefix, and prints a
# table of medians and ratios.
#   bash bench/run.sh [--runs N] [--commit-runs N] [--scales "1 100"] [--compare TREE]
#                     [--out DIR] [--prefix-from TEMPLATE]
# Everything it builds lands in build-bench/ (payloads, setups, NSIS installers,
# the prefix), or in DIR; a later run reuses what is still current. It asserts no
# figure; it ends with 1 when a program could not be run or measured.
# --compare TREE also builds the setup of another checkout (an older commit, say)
# from the same payload and times it in turn with the others, beside the same floor.
# --prefix-from TEMPLATE makes the prefix from a test prefix template
# (scripts/make-prefix.sh) instead of booting one, when there is none yet.
set -euo pipefail

runs=5 commit_runs=3 scales="1 100" compare="" out="" template=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --commit-runs) commit_runs=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --compare) compare=$(cd "$2" && pwd); shift 2 ;;
    --out) out=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --prefix-from) template=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$bench/.." && pwd)
out=${out:-$root/build-bench}
results="$out/results"
jobs=8
mkdir -p "$out/tools" "$out/home"
rm -rf "$results"
mkdir -p "$results"

say() { printf '[bench %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# ---- tools that run under Wine --------------------------------------------------------------
cc=i686-w64-mingw32-gcc
# The LZMA SDK's C folder, found as the build finds it (cmake/LzmaSdk.cmake): the
# CORVANE_LZMA_SDK_DIR setting, else Debian 12's lzma-dev, else the 7zip sources that
# scripts/bootstrap.sh unpacks on Debian 13.
sdk=${CORVANE_LZMA_SDK_DIR:-}
if [ -z "$sdk" ]; then
  for candidate in /usr/include/lzma /var/cache/corvane/lzma-sdk; do
    if [ -f "$candidate/LzmaDec.c" ]; then sdk=$candidate; break; fi
  done
fi
if [ ! -f "$sdk/LzmaDec.c" ]; then
  say "no LzmaDec.c in '${sdk}' (looked in /usr/include/lzma or /var/cache/corvane/lzma-sdk):" \
    "run scripts/bootstrap.sh as root, or set CORVANE_LZMA_SDK_DIR to the LZMA SDK's C folder"
  exit 1
fi
say "building the driver and the decode floor"
$cc -O2 -municode -Wall -o "$out/tools/benchdrv.exe" "$bench/driver/benchdrv.c" \
  "$bench/driver/memory.c" "$bench/driver/probe.c" -lpsapi -lntdll
# The commit probe, loaded into the measured program in the memory pass: no C runtime.
$cc -O2 -Wall -shared -nostdlib -fno-builtin -fno-tree-loop-distribute-patterns \
  -o "$out/tools/commitpeak.dll" "$bench/driver/commitpeak.c" -lkernel32 -Wl,-e,_DllMain@12
# Single-threaded under both SDK releases' names, as the build compiles it.
$cc -O2 -municode -Wall -D_7ZIP_ST -DZ7_ST -I"$root/src" -idirafter "$sdk" -o "$out/tools/floor.exe" \
  "$bench/driver/floor.c" "$sdk/LzmaDec.c"

# ---- payloads, setups and NSIS installers, one set per scale -------------------------------
generator_stamp=$( (cat "$bench/gen_payload.py"; $cc --version | head -1) | sha1sum | cut -c1-12)
echo "License." >"$out/empty-license.txt"
makensis -V1 -DEMPTY -DLICENSE="$out/empty-license.txt" -DOUTFILE="$out/nsis-empty.exe" \
  "$bench/nsis/corvane.nsi"

build_setup() {
  local tree=$1 build=$2 payload=$3
  cmake -S "$tree" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_PAYLOAD_DIR="$payload" -DCORVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j $jobs --target Corvane_Setup >/dev/null
}

for s in $scales; do
  payload="$out/payload-s$s"
  # The stamp lies beside the folder: the build refuses any file in it that the setup
  # would not install.
  payload_stamp="$payload.stamp"
  if [ "$(cat "$payload_stamp" 2>/dev/null)" != "$generator_stamp" ]; then
    say "generating the payload at scale $s"
    rm -rf "$payload" "$payload_stamp"
    python3 "$bench/gen_payload.py" --scale "$s" --out "$payload" --jobs $jobs >&2
    echo "$generator_stamp" >"$payload_stamp"
  fi

  say "building Corvane_Setup.exe at scale $s"
  build="$out/setup-s$s"
  build_setup "$root" "$build" "$payload"
  setup="$build/Corvane_Setup.exe"
  if [ -n "$compare" ]; then
    say "building the compared tree's Corvane_Setup.exe at scale $s"
    build_setup "$compare" "$out/compare-s$s" "$payload"
  fi

  nsis_stamp=$( (cat "$payload_stamp" "$bench/nsis/corvane.nsi"; makensis -VERSION) | sha1sum | cut -c1-12)
  if [ "$(cat "$out/nsis-s$s.stamp" 2>/dev/null)" != "$nsis_stamp" ]; then
    say "building the NSIS installer at scale $s"
    makensis -V4 -DPAYLOAD="$payload" -DOUTFILE="$out/nsis-s$s.exe" "$bench/nsis/corvane.nsi" >"$out/nsis-s$s.log"
    echo "$nsis_stamp" >"$out/nsis-s$s.stamp"
  fi
  nsis_log=$(cat "$out/nsis-s$s.log")

  modules="$out/modules-s$s"
  rm -rf "$modules"
  python3 "$bench/pe_modules.py" list "$setup" >"$results/modules-s$s.txt"
  python3 "$bench/pe_modules.py" dump "$setup" "$modules" 1033 >"$modules.list"
  {
    echo "setup_bytes $(stat -c %s "$setup")"
    echo "modules_bytes $(awk '{ n += $3 } END { print n + 0 }' "$results/modules-s$s.txt")"
    echo "module_count $(wc -l <"$results/modules-s$s.txt")"
    echo "nsis_bytes $(stat -c %s "$out/nsis-s$s.exe")"
    echo "nsis_empty_bytes $(stat -c %s "$out/nsis-empty.exe")"
    echo "nsis_data_bytes $(sed -n 's/^Install data: *\([0-9]*\) \/.*/\1/p' <<<"$nsis_log")"
    echo "payload_bytes $(find "$payload" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')"
  } >"$results/sizes-s$s.txt"
done

# ---- a warm Wine prefix with its server kept alive -----------------------------------------
prefix="$out/prefix"
source "$root/scripts/wine.sh"
use_wine "$prefix"
export WINEARCH=win64 HOME="$out/home" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb "$out" || { say "Xvfb did not start"; exit 1; }

if [ ! -f "$prefix/.bench-prefix" ]; then
  rm -rf "$prefix"
  if [ -n "$template" ]; then
    say "making the Wine prefix from $template (once)"
    [ -f "$template/.corvane-template" ] || { say "no prefix template at $template"; exit 1; }
    # As the tests' harness does: hard links for the system's binaries, which nothing
    # writes to, copies of the rest (registry, ini files), so the template stays as it is.
    cp -al "$template" "$prefix"
    find "$prefix" -type f -links +1 ! \( -path "$prefix/drive_c/windows/*" \( -iname '*.dll' \
      -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.nls' -o -iname '*.ttf' \) \) \
      -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f"; done' sh {} +
    rm -f "$prefix/wineserver" "$prefix/.corvane-template"
  else
    say "creating the Wine prefix (once)"
    if ! wineboot -i >"$out/wineboot.log" 2>&1 || ! wineserver -w; then
      say "wineboot could not make the prefix:"
      cat "$out/wineboot.log" >&2
      exit 1
    fi
  fi
  touch "$prefix/.bench-prefix"
fi
wineserver -p || true
# Without a window manager (Xvfb), Wine waits up to 2 s for one to withdraw every
# window it hides; unmanaged windows, as on Windows, close at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
  say "could not make windows unmanaged: closing the wizard will cost Wine's 2 s wait"
drv=$(winpath "$out/tools/benchdrv.exe")
wine "$drv" clean >/dev/null 2>&1

floor_args() {
  local s=$1 f
  rm -rf "$out/floor-out"
  mkdir -p "$out/floor-out"
  while read -r f; do
    printf '%s %s ' "$(winpath "$f")" "$(winpath "$out/floor-out/$(basename "$f" .lzma)")"
  done <"$out/modules-s$s.list"
}

# One measured run of each program: driver output goes to FILE.
measure() {
  local what=$1 s=$2 file=$3 mode=${4:-}
  case "$what" in
    setup) wine "$drv" $mode setup "$(winpath "$out/setup-s$s/Corvane_Setup.exe")" >"$file" || true ;;
    compare) wine "$drv" $mode setup "$(winpath "$out/compare-s$s/Corvane_Setup.exe")" >"$file" || true ;;
    nsis) wine "$drv" $mode exe "$(winpath "$out/nsis-s$s.exe")" /S >"$file" || true ;;
    nsiswiz) wine "$drv" $mode nsis "$(winpath "$out/nsis-s$s.exe")" >"$file" || true ;;
    floor) wine "$drv" $mode exe "$(winpath "$out/tools/floor.exe")" $(floor_args "$s") >"$file" || true ;;
  esac
  if ! [ -s "$file" ] || grep -q '^error' "$file"; then
    say "$what at scale $s failed: $(grep '^error' "$file" || echo 'the driver printed nothing')"
    failures=$((failures + 1))
  fi
}

failures=0
# setup: its wizard; nsis: NSIS silent (/S); nsiswiz: NSIS through its pages; floor: decoding.
programs="setup nsis nsiswiz floor"
[ -z "$compare" ] || programs="setup compare nsis nsiswiz floor"
say "warm-up"
for s in $scales; do
  for what in $programs; do measure $what "$s" "$results/warmup-$what-s$s.txt"; done
done
for i in $(seq 1 "$runs"); do
  say "run $i of $runs"
  for s in $scales; do
    for what in $programs; do measure $what "$s" "$results/$what-s$s-$i.txt"; done
  done
done
# The commit probe counts inside the program after each of its commits; not timed.
say "memory pass: $commit_runs runs each with the commit probe (committed private memory)"
for i in $(seq 1 "$commit_runs"); do
  for s in $scales; do
    for what in setup nsis nsiswiz; do measure $what "$s" "$results/commit-$what-s$s-$i.txt" --commit; done
  done
done
wine "$drv" clean >/dev/null 2>&1

{
  echo "runs $runs"
  echo "commit_runs $commit_runs"
  echo "cpu $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "cores $(nproc)"
  echo "memory_gib $(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo)"
  echo "kernel $(uname -r)"
  echo "wine $(wine --version)"
  echo "nsis $(makensis -VERSION)"
  echo "compiler $($cc --version | head -1)"
  echo "commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  [ -z "$compare" ] || echo "compare_commit $(git -C "$compare" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "elapsed_s $SECONDS"
} >"$results/machine.txt"

python3 "$bench/summarize.py" "$results" $scales | tee "$out/table.md"
if [ "$failures" -gt 0 ]; then
  say "$failures runs failed (above): their figures are missing from the table"
  exit 1
fi
