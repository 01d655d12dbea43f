#!/usr/bin/env bash
# The installation without a display (run.sh calls this): under Xvfb, in a Wine
# virtual desktop, the project's driver (tests/e2e/HeadlessInstall.cpp) clicks
# through the wizard; every page it passes is photographed; then what was
# installed is printed: files and sizes, the two shortcuts, the two registry records.
#   install-headless.sh BUILD-FOLDER WINE-PREFIX SCREENSHOT-FOLDER [DRIVER-BUILD-FOLDER]
# The setup is BUILD-FOLDER's, and so are the titles, folder and entry the driver looks
# for (BUILD-FOLDER/identity.env, whatever its version); the driver is
# DRIVER-BUILD-FOLDER's (default the same folder: a publisher's tree without the tests
# takes it from the development tree).
set -uo pipefail
source "$(dirname "$0")/wine.sh"
build=$1 prefix=$2 shots=$3 drivers=${4:-$1}
setup="$build/Corvane_Setup.exe"
walker="$drivers/tests/e2e/headless_install.exe"
need_built install-headless.sh "$setup" "$build/identity.env" "$walker" || exit 2
[ -d "$prefix" ] || { echo "install-headless.sh: no Wine prefix at $prefix" >&2; exit 2; }
read_identity install-headless.sh "$build" || exit 2

fresh_photos "$shots"
begin_run run || exit 2
use_wine "$prefix"
export CORVANE_SETUP_EXE="$setup"

echo "No display: installing through the wizard under Xvfb (Next, Agree, Next, Next, Close) ..."
drive_headless install-headless.sh "$shots" 0 "$walker" --identity "$(wine_path "$build/identity.env")" || exit 2
for discarded in "$work"/*.discard; do
  [ -f "$discarded" ] && rm -f "$shots/$(basename "$discarded" .discard).png"
done

show_report install-headless.sh || exit 1
echo "Registry records:"
wine reg query "HKCU\\Software\\$CORVANE_MAKER_SHORT\\$CORVANE_PRODUCT_ID" 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
wine reg query "$CORVANE_UNINSTALL_ENTRY" /reg:32 \
  2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
list_photos "Screenshots of the pages passed" "$shots"
grep -q "^The setup ended with exit code 0.$" "$work/report.txt" &&
  ! grep -q "^The walk through the wizard stopped" "$work/report.txt"
