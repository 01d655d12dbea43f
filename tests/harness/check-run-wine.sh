#!/usr/bin/env bash
# How run-wine.sh reports the end of a program, with stand-ins for wine and
# wineserver: a crash after every test passed is told apart from a failed test and
# from a crash amid the tests, and none of them passes.
#   check-run-wine.sh HARNESS-FOLDER
set -uo pipefail
harness=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run-wine-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/template"
echo "stand-in" >"$work/template/.corvane-template"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
# The stand-in for wine runs the "program" it is given: a shell snippet.
printf '#!/bin/bash\neval "$1"\n' >"$work/bin/wine"
chmod +x "$work/bin/wine" "$work/bin/wineserver"

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
run() {
  output=$(PATH="$work/bin:$PATH" bash "$harness/run-wine.sh" --template "$work/template" -- "$1" 2>&1)
  status=$?
}

run 'echo "[  PASSED  ] 2 tests."; kill -SEGV $$'
check "a crash after every test passed fails the run" '[ $status -eq 139 ]'
check "and is reported as a crash at exit" 'grep -q "every test passed, then .* ended by SIGSEGV on its way out" <<<"$output"'

run 'echo "[ RUN      ] A.B"; kill -SEGV $$'
check "a crash amid the tests fails the run" '[ $status -eq 139 ]'
check "and is reported as one before the tests had passed" 'grep -q "ended by SIGSEGV (exit 139) before its tests had all passed" <<<"$output"'

run 'echo "[  PASSED  ] 1 test."; echo "[  FAILED  ] 1 test, listed below:"; kill -SEGV $$'
check "a crash after a failed test is not called a crash at exit" '[ $status -eq 139 ] && ! grep -q "on its way out" <<<"$output"'

run 'echo "[  FAILED  ] 1 test, listed below:"; exit 1'
check "a failed test keeps its exit code and gets no crash note" '[ $status -eq 1 ] && ! grep -q "run-wine.sh:" <<<"$output"'

run 'echo "[  PASSED  ] 3 tests."; exit 0'
check "a passing program passes, its output shown" '[ $status -eq 0 ] && grep -qF "[  PASSED  ] 3 tests." <<<"$output"'
exit $fail
