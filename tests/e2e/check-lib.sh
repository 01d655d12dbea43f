# Shared by the headless check scripts (tests/e2e/check-*.sh), sourced after each has
# set `work`, its own folder: a prefix and a home of their own there, the scripts run
# as without a display, and the lines that report each check.
set -uo pipefail

# A fresh copy of the prefix template in $work/prefix and an empty home beside it.
fresh_prefix() {
  cp -a "$1" "$work/prefix"
  mkdir -p "$work/home"
}

# A script of scripts/ as run.sh runs it on a machine without a display.
run() { env -u DISPLAY HOME="$work/home" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 bash "$@" 2>&1; }
# Runs it so and shows what it said: `output` and `status` hold both.
run_shown() {
  output=$(run "$@")
  status=$?
  echo "$output"
  echo "---"
}
# Whether the prefix holds the registry key (or value) `wine reg query` is asked for.
query() { WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all wine reg query "$@" >/dev/null 2>&1; }
# Ends the prefix's Wine before the next step starts it afresh.
stop_wine() { WINEPREFIX="$work/prefix" timeout 60 wineserver -k >/dev/null 2>&1; }

uninstall_list='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
has() { grep -qxF -- "$1" <<<"$output"; }
