# Sourced by every script that runs Windows programs under Wine (run.sh,
# make-prefix.sh, install-headless.sh, remove.sh, screenshots.sh, the tests' harness,
# the benchmark): the one Wine environment they share, the run folder of a driver with
# its clean-up, and a private Xvfb for a screen without a display.

# Wine's helpers that would reach beyond the prefix stay off: the menu builder writes
# desktop entries into the real home, and a new prefix would offer to fetch the .NET
# and HTML engines.
wine_dll_overrides="winemenubuilder.exe=d;mscoree,mshtml=d"

# Every Wine program of this script runs in PREFIX, quietly, with those overrides.
#   use_wine PREFIX
use_wine() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="$wine_dll_overrides"
}

# A Unix path as Wine's programs take it (Z: is the root).
#   wine_path PATH
wine_path() { local p=${1//\//\\}; echo "Z:$p"; }

# A run folder of its own, $work, for the drivers' requests, photos and report; at the
# script's exit the prefix's Wine programs end, the Xvfb stops and the folder goes.
#   begin_run NAME
begin_run() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-$1.XXXXXX") || return 1
  trap end_run EXIT
}
end_run() {
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$work"
}

# The file a script needs from a build, else a message saying to build first.
#   need_built SCRIPT FILE...
need_built() {
  local script=$1 file
  shift
  for file in "$@"; do
    [ -f "$file" ] || { echo "$script: build first (no $file)" >&2; return 2; }
  done
}

# The product's identity as BUILD-FOLDER's tree built it (its identity.env). One written
# before the file named the uninstall entry's path is refused: configure the tree again.
#   read_identity SCRIPT BUILD-FOLDER
read_identity() {
  source "$2/identity.env"
  [ -n "${CORVANE_UNINSTALL_ENTRY:-}" ] || {
    echo "$1: $2/identity.env names no uninstall entry (CORVANE_UNINSTALL_ENTRY): configure that tree again (cmake $2)" >&2
    return 2
  }
}

# A folder for the photos of this run, without those of an earlier one; and the list
# of what it holds, under TITLE.
#   fresh_photos SHOTS
#   list_photos TITLE SHOTS
fresh_photos() { mkdir -p "$1" && rm -f "$1"/*.png; }
list_photos() {
  local png
  echo "$1, in $2:"
  for png in "$2"/*.png; do [ -f "$png" ] && echo "  $(basename "$png")"; done
  return 0
}

# A driver's walk without a display: DRIVER runs in a Wine virtual desktop under a
# private Xvfb, given its OPTIONS, the run folder and its report file, and every window
# it asks for is photographed into SHOTS; then the prefix's programs are waited for.
# LIMIT ends the desktop after so many seconds (0: no limit).
#   drive_headless SCRIPT SHOTS LIMIT DRIVER [OPTION...]
drive_headless() {
  local script=$1 shots=$2 limit=$3 driver=$4 walk
  shift 4
  start_xvfb "$work" || { echo "$script: Xvfb did not start" >&2; return 2; }
  timeout "$limit" wine explorer /desktop=corvane,800x600 "$driver" "$@" "$(wine_path "$work")" \
    "$(wine_path "$work/report.txt")" >/dev/null 2>&1 &
  walk=$!
  serve_photos "$work" "$shots" "$walk"
  wait "$walk"
  wait_for_wine 60 || true # said so; the report tells the rest
}

# Prints the report a driver wrote into $work, or says that it wrote none.
#   show_report SCRIPT
show_report() {
  [ -f "$work/report.txt" ] || { echo "$1: the driver wrote no report" >&2; return 1; }
  cat "$work/report.txt"
}

# A private Xvfb that only this script's programs can use (no TCP; a cookie in a file
# of WORK's).
#   start_xvfb WORK      sets DISPLAY and XAUTHORITY, and xvfb_pid
#   stop_xvfb            ends that Xvfb (only it)
xvfb_pid=""
start_xvfb() {
  local work=$1 cookie
  cookie=$(mcookie) || return 1
  (umask 077 && : >"$work/Xauthority.server" && : >"$work/Xauthority")
  # The server takes every cookie of its file; clients look theirs up by display.
  xauth -q -f "$work/Xauthority.server" add :0 . "$cookie" 2>/dev/null || return 1
  # XVFB_SCREEN: another screen size (the screenshots of a larger DPI need one).
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -auth "$work/Xauthority.server" \
    3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(cat "$work/display")" XAUTHORITY="$work/Xauthority"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" 2>/dev/null
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
  return 0
}

# Waits until the prefix's Wine processes have ended, at most SECONDS (default 60);
# says so and fails when they have not.
#   wait_for_wine [SECONDS]
wait_for_wine() {
  if ! timeout "${1:-60}" wineserver -w; then
    echo "$(basename "$0"): Wine's programs did not end within ${1:-60} s" >&2
    return 1
  fi
}

# While the process PID runs, photographs every window a driver asks for (the
# requests of tests/e2e/Photo.h in WORK) into SHOTS/<name>.png.
#   serve_photos WORK SHOTS PID
serve_photos() {
  local work=$1 shots=$2 pid=$3 request name x y w h
  while kill -0 "$pid" 2>/dev/null; do
    for request in "$work"/*.request; do
      [ -f "$request" ] || continue
      name=$(basename "$request" .request)
      read -r x y w h <"$request"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/$name.png" 2>/dev/null
      rm -f "$request"
      : >"$work/$name.done"
    done
    sleep 0.1
  done
}
