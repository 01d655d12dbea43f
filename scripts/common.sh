# Shared by run.sh and test.sh: bootstrap the machine, then configure and build the
# development tree, build/, in the sample configuration: the sample payload, no
# signing, the tests. Its preset puts these back at every configure, whatever was set
# there before; a publisher's builds have a tree of their own (preset publisher,
# build-publisher/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bootstrap() {
  if [ "$(id -u)" -eq 0 ]; then
    bash "$root/scripts/bootstrap.sh"
  elif command -v sudo >/dev/null 2>&1; then
    sudo bash "$root/scripts/bootstrap.sh"
  else
    bash "$root/scripts/bootstrap.sh"
  fi
}

# Says which settings of an earlier configure of build/ this one puts back.
note_sample_configuration() {
  local cache="$root/build/CMakeCache.txt" name value want
  [ -f "$cache" ] || return 0
  for setting in CORVANE_PAYLOAD_DIR= CORVANE_SIGN_PKCS12= CORVANE_SIGN_PKCS11_MODULE= CORVANE_SIGN_COMMAND= CORVANE_SIGN_PAYLOAD=OFF CORVANE_BUILD_TESTS=ON; do
    name=${setting%%=*} want=${setting#*=}
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$cache")
    if [ -n "$value$want" ] && [ "$value" != "$want" ]; then
      echo "note: build/ had $name=$value; it is the development tree and is configured back to" \
           "$name=$want (a publisher's build: cmake --preset publisher ..., in build-publisher/)" >&2
    fi
  done
}

configure() {
  cd "$root"
  note_sample_configuration
  cmake --preset mingw-release >/dev/null
}

# The development tree, its setup and its tests, showing the build's progress.
build() {
  echo "Building build/ (the setup and the tests) ..."
  configure
  quiet_build "$root/build" --preset mingw-release
}

# A build that shows its progress instead of its commands: one line per tenth done
# (one line rewritten in place on a terminal), and the compilers' warnings and errors
# as they come. The whole output goes to TREE/build-output.log; a failed build ends
# with its last lines and the log's name.
#   quiet_build TREE CMAKE-BUILD-ARGUMENT...
quiet_build() {
  local tree=$1 log status tty=""
  shift
  log="$tree/build-output.log"
  [ -t 1 ] && tty=1
  set +e
  cmake --build "$@" -j "$(nproc)" 2>&1 | tee "$log" |
    awk -v tty="$tty" -v tree="${tree#"$root"/}" '
    function show(text) { if (tty) printf "\r\033[K%s", text; else print text; fflush() }
    /warning:|error:|Error [0-9]|\*\*\*|CMake (Warning|Error)/ { if (tty && shown) printf "\n"; print; shown = 0; fflush(); next }
    match($0, /^\[ *[0-9]+%\]/) {
      percent = substr($0, RSTART + 1, RLENGTH - 3) + 0
      if (tty) { show("  " tree ": " percent "% " substr($0, RLENGTH + 2, 60)); shown = 1 }
      else if (int(percent / 10) > step) { step = int(percent / 10); show("  " tree ": " percent "%") }
    }
    END { if (tty && shown) printf "\r\033[K" }'
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$log" >&2
    echo "The build failed (exit $status); its whole output: $log" >&2
    return "$status"
  fi
  echo "  ${tree#"$root"/}: built (its output: $log)"
}
