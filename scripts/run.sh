#!/usr/bin/env bash
# Bootstraps the machine, builds Corvane_Setup.exe and starts it under Wine in a
# prefix of its own (build/run-prefix), where it installs for real. Without a
# display the project's driver installs through the wizard under Xvfb, saving a
# screenshot of each page into build/screenshots, and prints what was installed.
#   run.sh            install
#   run.sh --remove   remove that installation as the system does (scripts/remove.sh)
source "$(dirname "$0")/common.sh"
mode=install
case "${1:-}" in
  "") ;;
  --remove) mode=remove ;;
  *) echo "usage: run.sh [--remove]" >&2; exit 2 ;;
esac
bootstrap
build

prefix="$root/build/run-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=d"
if [ "$mode" = remove ]; then
  exec bash "$root/scripts/remove.sh" "$root/build" "$prefix" "$root/build/screenshots/remove"
fi

# Made once, and made anew when Wine or the prefix recipe changed (make-prefix.sh
# compares its marker).
marker="$prefix/.corvane-template"
if [ -f "$marker" ] && ! bash "$root/tests/harness/make-prefix.sh" --check "$prefix" win64; then
  echo "The Wine prefix $prefix was made by another Wine or recipe: making it anew" \
       "(what was installed in it is gone) ..."
fi
[ -f "$marker" ] || echo "Creating the Wine prefix (about 20 s) ..."
bash "$root/tests/harness/make-prefix.sh" "$prefix" win64
export WINEPREFIX="$prefix"
setup="$root/build/Corvane_Setup.exe"

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$setup"
fi

exec bash "$root/scripts/install-headless.sh" "$root/build" "$prefix" "$root/build/screenshots"
