#!/usr/bin/env bash
# Bootstraps the machine, builds the development tree build/ in its sample
# configuration (whatever was configured there before) and runs every test (ctest,
# Wine tests in parallel; arguments go to ctest).
source "$(dirname "$0")/common.sh"
bootstrap
build
cd "$root/build"
jobs=$(( $(nproc) + 2 ))
ctest --output-on-failure -j "$jobs" "$@"
