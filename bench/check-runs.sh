#!/usr/bin/env bash
# That the benchmark still runs from end to end: one short run at the smallest scale
# (payload generated, setup and NSIS installers built, every program driven once and
# once with the commit probe), in a folder of the build tree, its prefix made from a
# test prefix template. It checks that each program was run and measured, never how
# fast: the figures are printed for whoever reads the log.
#   check-runs.sh SOURCE-TREE OUT-FOLDER PREFIX-TEMPLATE
set -uo pipefail
tree=$1 out=$2 template=$3

bash "$tree/bench/run.sh" --scales 1 --runs 1 --commit-runs 1 --out "$out" --prefix-from "$template"
status=$?
[ "$status" -eq 0 ] || { echo "check-runs.sh: bench/run.sh ended with $status" >&2; exit 1; }

fail=0
# A row of the table that holds a measured figure for the setup (scale 1 is its
# fourth column): "317 ms", "8.59 MiB".
measured() {
  local row
  row=$(grep -F "| $1 | $2 |" "$out/table.md" | head -1)
  if [ -z "$row" ]; then
    echo "FAIL: the table has no row \"$1\" ($2)"
    fail=1
  elif ! awk -F'|' '{ exit !($5 ~ /[0-9] (ms|MiB|KiB)/) }' <<<"$row"; then
    echo "FAIL: no figure in the row \"$1\" ($2): $row"
    fail=1
  else
    echo "ok: $1 ($2) measured"
  fi
}
measured "start to wizard shown" "decode floor"
measured "start to installed, less clicks and the setup's settle" "/S"
measured "start to installed, less clicks and the setup's settle" "wizard"
measured "peak committed private memory (counted in the process)" "wizard"
measured "stub overhead" "built installer"
exit $fail
