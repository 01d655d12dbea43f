#!/usr/bin/env bash
# How make-prefix.sh reports a prefix that cannot be made, with stand-ins for wine,
# wineboot and wineserver: a boot that fails once is shown and tried again, and the
# template is made; one that always fails shows what Wine said on each attempt and
# ends with 1, leaving no template; a boot that "succeeds" without making a machine
# counts as failed.
#   check-make-prefix.sh SCRIPTS-FOLDER
set -uo pipefail
scripts=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-make-prefix-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
printf '#!/bin/sh\n[ "$1" = --version ] && echo wine-stand-in\nexit 0\n' >"$work/bin/wine"
# The stand-in boot fails while $work/failures holds a number above 0 (counting it
# down), saying so; with $work/empty it ends well and makes nothing.
cat >"$work/bin/wineboot" <<'EOF'
#!/bin/bash
n=$(cat "$STANDIN/failures" 2>/dev/null || echo 0)
if [ "$n" -gt 0 ]; then
  echo $((n - 1)) >"$STANDIN/failures"
  echo "wine: '$WINEPREFIX' is not owned by you (stand-in, $n)" >&2
  exit 1
fi
[ -f "$STANDIN/empty" ] && exit 0
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" "$WINEPREFIX/drive_c/users/someone"
: >"$WINEPREFIX/system.reg"
: >"$WINEPREFIX/user.reg"
ln -s "$HOME" "$WINEPREFIX/drive_c/users/someone/Desktop"
EOF
chmod +x "$work/bin/"*

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
make() {
  rm -rf "$work/t" "$work/t".*
  output=$(STANDIN="$work" PATH="$work/bin:$PATH" bash "$scripts/make-prefix.sh" "$work/t" win64 2>&1)
  status=$?
}

echo 1 >"$work/failures"
make
check "a boot that fails once is tried again and the template made" \
  '[ $status -eq 0 ] && [ -f "$work/t/.corvane-template" ]'
check "what Wine said the first time is shown" \
  'grep -q "attempt 1 of 2" <<<"$output" && grep -q "not owned by you (stand-in, 1)" <<<"$output"'
check "the profile folders became real folders" '[ -d "$work/t/drive_c/users/someone/Desktop" ] &&
  ! [ -L "$work/t/drive_c/users/someone/Desktop" ]'

echo 5 >"$work/failures"
make
check "a boot that always fails ends with 1" '[ $status -eq 1 ]'
check "and shows what Wine said on both attempts" \
  'grep -q "stand-in, 5" <<<"$output" && grep -q "stand-in, 4" <<<"$output" &&
   ! grep -q "stand-in, 3" <<<"$output" && grep -q "giving up" <<<"$output"'
check "and leaves no template" '! [ -e "$work/t" ] && ! [ -e "$work/t.new" ]'

rm -f "$work/failures"
touch "$work/empty"
make
check "a boot that makes no machine fails too" \
  '[ $status -eq 1 ] && grep -q "no system.reg" <<<"$output" && ! [ -e "$work/t" ]'
exit $fail
