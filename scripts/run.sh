#!/usr/bin/env bash
# Bootstraps the machine, builds Corvane_Setup.exe and starts it under Wine in a
# prefix of its own (build/run-prefix), where it installs for real. Without a
# display it runs under Xvfb and saves a screenshot of the wizard instead.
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

shots="$root/build/screenshots"
mkdir -p "$shots"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$shots/.display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1; kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 1 100); do [ -s "$shots/.display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$shots/.display")"
wine "$setup" &
sleep 8
import -window root "$shots/run.png"
echo "No display: the setup ran under Xvfb; its window is in $shots/run.png"
