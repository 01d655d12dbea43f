# Shared by run.sh and test.sh: bootstrap the machine, then configure and build.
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

build() {
  cd "$root"
  cmake --preset mingw-release >/dev/null
  cmake --build --preset mingw-release -j "$(nproc)"
}
