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

build() {
  configure
  cmake --build --preset mingw-release -j "$(nproc)"
}
