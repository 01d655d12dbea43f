# Sourced by the scripts that need a screen without a display: a private Xvfb that
# only this script's programs can use (no TCP; a cookie in a file of WORK's).
#   start_xvfb WORK      sets DISPLAY and XAUTHORITY, and xvfb_pid
#   stop_xvfb            ends that Xvfb (only it)
xvfb_pid=""
start_xvfb() {
  local work=$1 cookie
  cookie=$(mcookie) || return 1
  (umask 077 && : >"$work/Xauthority.server" && : >"$work/Xauthority")
  # The server takes every cookie of its file; clients look theirs up by display.
  xauth -q -f "$work/Xauthority.server" add :0 . "$cookie" 2>/dev/null || return 1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth "$work/Xauthority.server" \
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
