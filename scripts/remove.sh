#!/usr/bin/env bash
# Removes the installation in a Wine prefix as the system does: Wine's
# `uninstaller --remove` runs the uninstall entry's command line (run.sh --remove
# calls this). With a display the person answers the uninstaller's boxes; without
# one the project's driver (tests/e2e/HeadlessRemove.cpp) answers every box of
# whichever uninstaller (Yes, else OK, else the default button) under Xvfb,
# photographs each, and gives up after a limit, saying what it saw. Either way it
# then prints what is left.
#   remove.sh DRIVER-BUILD-FOLDER WINE-PREFIX SCREENSHOT-FOLDER
# (the folder of a build with the tests, whose driver it runs: the development tree
# build/ for any tree's installation)
set -uo pipefail
source "$(dirname "$0")/wine.sh"
build=$1 prefix=$2 shots=$3
driver="$build/tests/e2e/headless_remove.exe"
need_built remove.sh "$driver" || exit 2
source "$build/identity.env" # the product's identity as this tree built it
[ -f "$prefix/system.reg" ] || { echo "remove.sh: no Wine prefix at $prefix: nothing is installed" >&2; exit 1; }

begin_run remove || exit 2
use_wine "$prefix"

entry="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$CORVANE_UNINSTALL_KEY"
if ! wine reg query "$entry" /reg:32 >/dev/null 2>&1; then
  echo "Corvane is not installed in $prefix (no uninstall entry $CORVANE_UNINSTALL_KEY): nothing to remove." >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "Removing Corvane: answer the uninstaller's boxes."
  wine uninstaller --remove "$CORVANE_UNINSTALL_KEY"
  # The uninstaller's last box may come after Wine's program has returned.
  wait_for_wine 3600
  wine "$driver" --left "$(wine_path "$work/report.txt")" >/dev/null 2>&1
  wait_for_wine 60
  show_report remove.sh || exit 1
  grep -qx "Nothing of Corvane is left." "$work/report.txt"
  exit
fi

fresh_photos "$shots"
echo "No display: removing through the uninstall entry under Xvfb (Yes, then OK) ..."
# The driver gives up within its own limit (5 min); this one is for Wine's desktop,
# which stays while any program of the removal still runs.
drive_headless remove.sh "$shots" 420 "$driver" || exit 2

show_report remove.sh || exit 1
list_photos "Screenshots of the boxes" "$shots"
grep -qx "Nothing of Corvane is left." "$work/report.txt" &&
  ! grep -q "^The removal stopped\|^The uninstaller refused" "$work/report.txt"
