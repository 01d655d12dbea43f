#!/usr/bin/env bash
# The installation without a display (run.sh calls this): under Xvfb, in a Wine
# virtual desktop, the project's driver (tests/e2e/HeadlessInstall.cpp) clicks
# through the wizard; every page it passes is photographed; then what was
# installed is printed: files and sizes, the two shortcuts, the two registry records.
#   install-headless.sh BUILD-FOLDER WINE-PREFIX SCREENSHOT-FOLDER [DRIVER-BUILD-FOLDER]
# The setup is BUILD-FOLDER's; the driver is DRIVER-BUILD-FOLDER's (default the same
# folder: a publisher's tree without the tests takes it from the development tree).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
build=$1 prefix=$2 shots=$3 drivers=${4:-$1}
setup="$build/Corvane_Setup.exe"
walker="$drivers/tests/e2e/headless_install.exe"
for program in "$setup" "$walker"; do
  [ -f "$program" ] || { echo "install-headless.sh: build first (no $program)" >&2; exit 2; }
done
[ -d "$prefix" ] || { echo "install-headless.sh: no Wine prefix at $prefix" >&2; exit 2; }
source "$build/identity.env" # the product's identity as this tree built it

mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=d"
export CORVANE_SETUP_EXE="$setup"
cleanup() {
  wineserver -k >/dev/null 2>&1
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" || { echo "install-headless.sh: Xvfb did not start" >&2; exit 2; }

windows() { local p=${1//\//\\}; echo "Z:$p"; }
echo "No display: installing through the wizard under Xvfb (Next, Agree, Next, Next, Close) ..."
wine explorer /desktop=corvane,800x600 "$walker" "$(windows "$work")" "$(windows "$work/report.txt")" \
  >/dev/null 2>&1 &
walk=$!
serve_photos "$work" "$shots" "$walk"
wait "$walk"
wait_for_wine 60
for discarded in "$work"/*.discard; do
  [ -f "$discarded" ] && rm -f "$shots/$(basename "$discarded" .discard).png"
done

[ -f "$work/report.txt" ] || { echo "install-headless.sh: the driver wrote no report" >&2; exit 1; }
cat "$work/report.txt"
echo "Registry records:"
wine reg query 'HKCU\Software\tolva\Corvane' 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
wine reg query "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$CORVANE_UNINSTALL_KEY" /reg:32 \
  2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
echo "Screenshots of the pages passed, in $shots:"
for png in "$shots"/*.png; do [ -f "$png" ] && echo "  $(basename "$png")"; done
grep -q "^The setup ended with exit code 0.$" "$work/report.txt" &&
  ! grep -q "^The walk through the wizard stopped" "$work/report.txt"
