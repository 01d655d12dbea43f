#!/usr/bin/env bash
# Bootstraps the machine, builds Corvane_Setup.exe and starts it under Wine in a
# prefix of its own (TREE/run-prefix), where it installs for real. Without a
# display the project's driver installs through the wizard under Xvfb, saving a
# screenshot of each page into TREE/screenshots, and prints what was installed.
#   run.sh [--tree TREE]            install
#   run.sh [--tree TREE] --remove   remove that installation as the system does (scripts/remove.sh)
# TREE is build/ (the development tree, built here) unless given: a publisher's tree
# (build-publisher, configured with cmake --preset publisher) has its setup built here
# and installed, with the titles, folder and entry of its own identity.env (any version);
# the two drivers come from build/, of which only they are built (not the tests).
source "$(dirname "$0")/common.sh"
source "$root/scripts/wine.sh"
mode=install tree=""
usage() { echo "usage: run.sh [--tree BUILD-FOLDER] [--remove]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --remove) mode=remove; shift ;;
    --tree) [ $# -ge 2 ] || usage; tree=$2; shift 2 ;;
    *) usage ;;
  esac
done
if [ -n "$tree" ]; then
  case "$tree" in /*) ;; *) tree="$(pwd)/$tree" ;; esac
  tree=$(realpath -m "$tree")
  [ "$tree" != "$root/build" ] || tree=""
fi
if [ -n "$tree" ] && [ ! -f "$tree/CMakeCache.txt" ]; then
  echo "run.sh: $tree is not a configured build tree (a publisher's: cmake --preset publisher" \
       "-DCORVANE_PAYLOAD_DIR=... makes build-publisher/)" >&2
  exit 2
fi
bootstrap
if [ -z "$tree" ]; then
  build
  tree="$root/build"
else
  # The development tree's two drivers only, and the chosen tree's setup.
  echo "Building the drivers in build/ (headless_install, headless_remove; not the tests) ..."
  configure
  quiet_build "$root/build" --preset mingw-release --target headless_install headless_remove
  if [ "$mode" = install ]; then
    echo "Building the setup in $tree ..."
    quiet_build "$tree" "$tree" --target Corvane_Setup
  fi
fi

prefix="$tree/run-prefix"
if [ "$mode" = remove ]; then
  exec bash "$root/scripts/remove.sh" "$tree" "$prefix" "$tree/screenshots/remove" "$root/build"
fi

# Made once, and made anew when Wine or the prefix recipe changed (make-prefix.sh
# compares its marker).
marker="$prefix/.corvane-template"
if [ -f "$marker" ] && ! bash "$root/scripts/make-prefix.sh" --check "$prefix" win64; then
  echo "The Wine prefix $prefix was made by another Wine or recipe: making it anew" \
       "(what was installed in it is gone) ..."
fi
[ -f "$marker" ] || echo "Creating the Wine prefix (about 20 s) ..."
bash "$root/scripts/make-prefix.sh" "$prefix" win64
use_wine "$prefix"
setup="$tree/Corvane_Setup.exe"

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$setup"
fi

exec bash "$root/scripts/install-headless.sh" "$tree" "$prefix" "$tree/screenshots" "$root/build"
