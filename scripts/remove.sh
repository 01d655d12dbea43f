#!/usr/bin/env bash
# Removes the installation in a Wine prefix as the system does: Wine's
# `uninstaller --remove` runs the uninstall entry's command line (run.sh --remove
# calls this). With a display the person answers the uninstaller's boxes; without
# one the project's driver (tests/e2e/HeadlessRemove.cpp) answers every box of
# whichever uninstaller (Yes, else OK, else the default button) under Xvfb,
# photographs each, and gives up after a limit, saying what it saw. Either way it
# then prints what is left, and the product's other versions still installed beside it.
#   remove.sh BUILD-FOLDER WINE-PREFIX SCREENSHOT-FOLDER [DRIVER-BUILD-FOLDER]
# The version removed is BUILD-FOLDER's (its identity.env names its uninstall entry,
# titles and folder, whatever its version); the driver is DRIVER-BUILD-FOLDER's
# (default the same folder: the development tree build/ has it for any tree).
set -uo pipefail
source "$(dirname "$0")/wine.sh"
build=$1 prefix=$2 shots=$3 drivers=${4:-$1}
driver="$drivers/tests/e2e/headless_remove.exe"
need_built remove.sh "$build/identity.env" "$driver" || exit 2
read_identity remove.sh "$build" || exit 2
[ -f "$prefix/system.reg" ] || { echo "remove.sh: no Wine prefix at $prefix: nothing is installed" >&2; exit 1; }

begin_run remove || exit 2
use_wine "$prefix"
identity=(--identity "$(wine_path "$build/identity.env")")

if ! wine reg query "$CORVANE_UNINSTALL_ENTRY" /reg:32 >/dev/null 2>&1; then
  echo "Corvane is not installed in $prefix (no uninstall entry $CORVANE_UNINSTALL_KEY): nothing to remove." >&2
  exit 1
fi

# The report's verdict: nothing of this version left, whether or not others stay.
nothing_left() {
  grep -qx "Nothing of Corvane is left.\|Nothing of Corvane $CORVANE_VERSION_TAG is left." "$work/report.txt"
}

if [ -n "${DISPLAY:-}" ]; then
  echo "Removing Corvane $CORVANE_VERSION_TAG: answer the uninstaller's boxes."
  wine uninstaller --remove "$CORVANE_UNINSTALL_KEY"
  # The uninstaller's last box may come after Wine's program has returned.
  wait_for_wine 3600
  wine "$driver" "${identity[@]}" --left "$(wine_path "$work/report.txt")" >/dev/null 2>&1
  wait_for_wine 60
  show_report remove.sh || exit 1
  nothing_left
  exit
fi

fresh_photos "$shots"
echo "No display: removing through the uninstall entry under Xvfb (Yes, then OK) ..."
# The driver gives up within its own limit (5 min); this one is for Wine's desktop,
# which stays while any program of the removal still runs.
drive_headless remove.sh "$shots" 420 "$driver" "${identity[@]}" || exit 2

show_report remove.sh || exit 1
list_photos "Screenshots of the boxes" "$shots"
nothing_left && ! grep -q "^The removal stopped\|^The uninstaller refused" "$work/report.txt"
