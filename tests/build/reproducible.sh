#!/usr/bin/env bash
# Two builds of the same sources, in two folders (one with a blank in its path) and
# at two different times, give the same bytes: the setup and the programs it carries
# hold the time of the last commit (0 outside a git checkout) and no folder name of
# the build machine.
#   reproducible.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
sources=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
unset SOURCE_DATE_EPOCH

# The time stamp the builds must write: the last commit's time when the sources are
# a git work tree of their own, else 0.
expected=0
top=$(git -C "$sources" rev-parse --show-toplevel 2>/dev/null) &&
  [ "$(cd "$top" && pwd -P)" = "$(cd "$sources" && pwd -P)" ] &&
  expected=$(git -C "$sources" log -1 --format=%ct)
rm -rf "$work"
mkdir -p "$work"
first="$work/first"
second="$work/second build"
started=$(date +%s)
build_setup "$first" "$work/first.log" || exit 1
sleep 1 # the second build starts in a later second than the first one ended
build_setup "$second" "$work/second.log" || exit 1
echo "both builds took $(($(date +%s) - started)) s"

fail=0
for program in "${programs[@]}"; do
  if cmp -s "$first/$program" "$second/$program"; then
    echo "ok: $program is the same in both builds ($(sha256sum <"$first/$program" | cut -c1-64))"
  else
    echo "FAIL: $program differs in $(cmp -l "$first/$program" "$second/$program" | wc -l) bytes"
    fail=1
  fi
done
python3 "$here/release_check.py" checksum --time "$expected" "${programs[@]/#/$first/}" || fail=1

# Neither build's folders nor the sources' are named in anything the setup carries.
for build in "$first" "$second"; do
  mapfile -t files < <(find "$build/payload-input" -type f)
  python3 "$here/release_check.py" paths "$build/Corvane_Setup.exe" "${files[@]}" \
    -- "$build" "$sources" || fail=1
done
[ "$fail" = 0 ] && rm -rf "$work"
exit $fail
