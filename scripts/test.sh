#!/usr/bin/env bash
# Bootstraps the machine, builds everything and runs every test (ctest, Wine tests in parallel).
source "$(dirname "$0")/common.sh"
bootstrap
build
cd "$root/build"
jobs=$(( $(nproc) + 2 ))
ctest --output-on-failure -j "$jobs" "$@"
