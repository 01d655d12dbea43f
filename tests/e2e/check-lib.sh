# Shared by the headless check scripts (tests/e2e/check-*.sh): the identity of the
# build checked, a folder of each check's own, `work`, with a prefix and a home of their
# own there, the scripts run as without a display, and the lines that report each check.
set -uo pipefail

# The identity BUILD-FOLDER was configured with (its identity.env): $tag, its version
# tag, and $key, its uninstall key.
#   identity_of BUILD-FOLDER
identity_of() {
  source "$1/identity.env"
  tag=$CORVANE_VERSION_TAG key=$CORVANE_UNINSTALL_KEY
}

# A fresh copy of the prefix template in $work/prefix and an empty home beside it.
#   fresh_prefix TEMPLATE
fresh_prefix() {
  cp -a "$1" "$work/prefix"
  mkdir -p "$work/home"
}
# A new $work of the check's own, removed when the script ends, with a fresh prefix.
#   fresh_work NAME TEMPLATE
fresh_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  fresh_prefix "$2"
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

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
has() { grep -qxF -- "$1" <<<"$output"; }
