#!/usr/bin/env bash
# How run-wine.sh reports the end of a program, with stand-ins for wine and
# wineserver: a crash after every test passed is told apart from a failed test and
# from a crash amid the tests; only the first is run once more, and passes only when
# that second run ends cleanly. And, run as root, that an
# unprivileged run reaches a program and its inputs in a folder only root may enter
# (a checkout in root's home).
#   check-run-wine.sh HARNESS-FOLDER
set -uo pipefail
harness=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run-wine-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/template"
echo "stand-in" >"$work/template/.corvane-template"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
# The stand-in for wine runs the "program" it is given: a shell snippet, or a file
# that holds one.
printf '#!/bin/bash\nif [ -f "$1" ]; then eval "$(cat "$1")"; else eval "$1"; fi\n' >"$work/bin/wine"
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
check "and is run once more, which crashes too" '[ "$(grep -c "on its way out" <<<"$output")" -eq 2 ] && grep -q "once more on a fresh machine" <<<"$output"'

# A crash on the way out that does not come again: the second run decides.
run "echo \"[  PASSED  ] 2 tests.\"; if [ ! -e '$work/crashed' ]; then touch '$work/crashed'; kill -SEGV \$\$; fi"
check "a crash at exit that a second run does not repeat passes" '[ $status -eq 0 ] && grep -q "once more on a fresh machine" <<<"$output"'

run 'echo "[ RUN      ] A.B"; kill -SEGV $$'
check "a crash amid the tests fails the run" '[ $status -eq 139 ]'
check "and is reported as one before the tests had passed" 'grep -q "ended by SIGSEGV (exit 139) before its tests had all passed" <<<"$output"'

run 'echo "[  PASSED  ] 1 test."; echo "[  FAILED  ] 1 test, listed below:"; kill -SEGV $$'
check "a crash after a failed test is not called a crash at exit" '[ $status -eq 139 ] && ! grep -q "on its way out" <<<"$output"'

run 'echo "[  FAILED  ] 1 test, listed below:"; exit 1'
check "a failed test keeps its exit code and gets no crash note" '[ $status -eq 1 ] && ! grep -q "run-wine.sh:" <<<"$output"'

run 'echo "[  PASSED  ] 3 tests."; exit 0'
check "a passing program passes, its output shown" '[ $status -eq 0 ] && grep -qF "[  PASSED  ] 3 tests." <<<"$output"'
if [ "$(id -u)" -eq 0 ] && id corvanetest >/dev/null 2>&1; then
  chmod 755 "$work" "$work/bin" "$work/template"
  private="$work/home-of-root"
  mkdir -p "$private/build/inputs"
  chmod 700 "$private"
  echo "what the test reads" >"$private/build/inputs/input.txt"
  echo 'echo "user $(id -un)"; cat "$CORVANE_CHECK_INPUTS/input.txt"; cat "$CORVANE_CHECK_FILE"' \
    >"$private/build/program.exe"
  output=$(CORVANE_CHECK_INPUTS="$private/build/inputs" CORVANE_CHECK_FILE="$private/build/inputs/input.txt" \
    PATH="$work/bin:$PATH" bash "$harness/run-wine.sh" --template "$work/template" --unprivileged \
    -- "$private/build/program.exe" 2>&1)
  status=$?
  check "unprivileged, a program in a folder of root's only runs" '[ $status -eq 0 ] && grep -qx "user corvanetest" <<<"$output"'
  check "and reads the folder and the file its settings name" \
    '[ "$(grep -cx "what the test reads" <<<"$output")" -eq 2 ]'
  [ $status -eq 0 ] || echo "$output"
else
  echo "not run as root with the user corvanetest: the unprivileged run is not checked"
fi
exit $fail
