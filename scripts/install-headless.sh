#!/usr/bin/env bash
# The installation without a display (run.sh calls this): under Xvfb, in a Wine
# virtual desktop, the project's driver (tests/e2e/HeadlessInstall.cpp) clicks
# through the wizard; every page it passes is photographed; then what was
# installed is printed: files and sizes, the two shortcuts, the two registry records.
#   install-headless.sh BUILD-FOLDER WINE-PREFIX SCREENSHOT-FOLDER
set -uo pipefail
build=$1 prefix=$2 shots=$3
setup="$build/Corvane_Setup.exe"
walker="$build/tests/e2e/headless_install.exe"
for program in "$setup" "$walker"; do
  [ -f "$program" ] || { echo "install-headless.sh: build first (no $program)" >&2; exit 2; }
done
[ -d "$prefix" ] || { echo "install-headless.sh: no Wine prefix at $prefix" >&2; exit 2; }

mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=d"
export CORVANE_SETUP_EXE="$setup"
xvfb=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb" ] && kill "$xvfb" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "install-headless.sh: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat "$work/display")"

windows() { local p=${1//\//\\}; echo "Z:$p"; }
echo "No display: installing through the wizard under Xvfb (Next, Agree, Next, Next, Close) ..."
wine explorer /desktop=corvane,800x600 "$walker" "$(windows "$work")" "$(windows "$work/report.txt")" \
  >/dev/null 2>&1 &
walk=$!
# Photograph each page the driver asks for, until it is done.
while kill -0 "$walk" 2>/dev/null; do
  for request in "$work"/*.request; do
    [ -f "$request" ] || continue
    name=$(basename "$request" .request)
    read -r x y w h <"$request"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/$name.png" 2>/dev/null
    rm -f "$request"
    : >"$work/$name.done"
  done
  sleep 0.1
done
wait "$walk"
wineserver -w
for discarded in "$work"/*.discard; do
  [ -f "$discarded" ] && rm -f "$shots/$(basename "$discarded" .discard).png"
done

[ -f "$work/report.txt" ] || { echo "install-headless.sh: the driver wrote no report" >&2; exit 1; }
cat "$work/report.txt"
echo "Registry records:"
wine reg query 'HKCU\Software\tolva\Corvane' 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TOLVA_CorvaneVer.1.0.0' /reg:32 \
  2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
echo "Screenshots of the pages passed, in $shots:"
for png in "$shots"/*.png; do [ -f "$png" ] && echo "  $(basename "$png")"; done
grep -q "^The setup ended with exit code 0.$" "$work/report.txt" &&
  ! grep -q "^The walk through the wizard stopped" "$work/report.txt"
