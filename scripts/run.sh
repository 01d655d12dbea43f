#!/usr/bin/env bash
# Bootstraps the machine, builds Corvane_Setup.exe and starts it under Wine in a
# prefix of its own (build/run-prefix), where it installs for real. Without a
# display the project's driver installs through the wizard under Xvfb, saving a
# screenshot of each page into build/screenshots, and prints what was installed.
source "$(dirname "$0")/common.sh"
bootstrap
build

prefix="$root/build/run-prefix"
if [ ! -f "$prefix/.corvane-template" ]; then
  echo "Creating the Wine prefix (about 20 s) ..."
  bash "$root/tests/harness/make-prefix.sh" "$prefix" win64
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=d"
setup="$root/build/Corvane_Setup.exe"

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$setup"
fi

exec bash "$root/scripts/install-headless.sh" "$root/build" "$prefix" "$root/build/screenshots"
