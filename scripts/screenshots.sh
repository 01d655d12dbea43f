#!/usr/bin/env bash
# Photographs every page of the wizard in English and Japanese under Xvfb, in a Wine
# virtual desktop (so the windows have their frames), into docs/screenshots/.
# Needs a build (cmake --build build); BUILD= names another build folder, and
# LICENCES= a folder with en/License.rtf and ja/License.rtf to show instead of the
# payload's (or, without a payload, the samples in tests/wizard/fixtures).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build}
harness="$build/tests/wizard/wizard_screenshot_harness.exe"
out="$root/docs/screenshots"
[ -x "$harness" ] || { echo "screenshots: build first (no $harness)" >&2; exit 1; }

template="$build/wine-templates/win64"
bash "$root/tests/harness/make-prefix.sh" "$template" win64 # builds or refreshes it

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-shots.XXXXXX")
prefix="$work/prefix"
cp -a "$template" "$prefix"
mkdir -p "$work/home" "$out"
export WINEPREFIX="$prefix" HOME="$work/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=d"

xvfb=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

names=(welcome licence confirm installing complete failed)
for lang in en ja; do
  case $lang in ja) locale=ja_JP.UTF-8 ;; *) locale=en_US.UTF-8 ;; esac
  licence="$root/tests/wizard/fixtures/licence.$lang.rtf"
  for candidate in "${LICENCES:-/nonexistent}/$lang/License.rtf" "$root/payload/$lang/License.rtf"; do
    if [ -f "$candidate" ]; then licence=$candidate; break; fi
  done
  for page in 1 2 3 4 5 6; do
    ready="$work/ready.$lang.$page"
    LANG=$locale LC_ALL=$locale wine explorer /desktop=shot,800x600 "$harness" $page \
      "Z:${licence//\//\\}" "Z:${ready//\//\\}" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do [ -s "$ready" ] && break; sleep 0.1; done
    [ -s "$ready" ] || { echo "screenshots: page $page ($lang) did not come up" >&2; exit 1; }
    read -r x y w h <"$ready"
    png="$out/$lang-$page-${names[$((page - 1))]}.png"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$png"
    : >"$ready.done"
    wait "$pid" || true
    wineserver -w
    echo "saved $png"
  done
done
