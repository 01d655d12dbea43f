#!/usr/bin/env bash
# Installs, as root on Debian 12 (bookworm) or Debian 13 (trixie), every package
# the build and the tests need, and on Debian 13 the LZMA SDK's C sources from the
# source package of 7zip (Debian 13 has no lzma-dev).
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

# The LZMA SDK's sources on Debian 13, outside any checkout (CMake looks here).
sdk_cache=/var/cache/corvane
sdk_link="$sdk_cache/lzma-sdk"

release=""
if [ -r /etc/os-release ]; then
  . /etc/os-release
  if [ "${ID:-}" = debian ]; then
    case "${VERSION_ID:-}:${VERSION_CODENAME:-}" in
      12:* | *:bookworm) release=12 codename=bookworm ;;
      13:* | *:trixie) release=13 codename=trixie ;;
    esac
  fi
fi
if [ -z "$release" ]; then
  echo "bootstrap: this machine is ${PRETTY_NAME:-not a known system}; the supported build hosts" \
    "are Debian 12 (bookworm) and Debian 13 (trixie)" >&2
  exit 1
fi

packages=(
  cmake make ninja-build g++ clang git
  g++-mingw-w64-i686 gcc-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools
  googletest
  wine wine32:i386 wine64
  xvfb xauth x11-utils imagemagick
  locales fonts-noto-cjk fonts-ipafont-gothic fonts-dejavu-core
  fonts-wine
  python3
  fp-utils
  nsis
  osslsigncode openssl
  softhsm2 libengine-pkcs11-openssl
  debootstrap iproute2
)
case "$release" in
  12) packages+=(lzma-dev) ;;
  13) packages+=(dpkg-dev) ;; # apt-get source unpacks with dpkg-source
esac

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

# The sanitizer and fuzzer runtime belongs to the clang that "clang" stands for.
clang_runtime() {
  local major
  if installed clang; then
    major=$(dpkg-query -W -f='${Depends}' clang | grep -o 'clang-[0-9]\+' | head -n1)
  else
    major=$(apt-cache depends clang 2>/dev/null | grep -o 'clang-[0-9]\+' | head -n1)
  fi
  [ -n "$major" ] && echo "libclang-rt-${major#clang-}-dev"
}

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "bootstrap: $1; run this script as root" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
runtime=$(clang_runtime || true)
if [ -n "$runtime" ]; then installed "$runtime" || missing+=("$runtime"); fi

if [ "${#missing[@]}" -gt 0 ] || [ -z "$runtime" ]; then
  need_root "missing packages (${missing[*]:-$runtime})"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  if [ -z "$runtime" ]; then
    runtime=$(clang_runtime) || { echo "bootstrap: no clang package found" >&2; exit 1; }
    missing+=("$runtime")
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian 13: the SDK's C folder of the release's 7zip source package.
if [ "$release" = 13 ] && [ ! -f "$sdk_link/LzmaDec.c" ]; then
  need_root "the LZMA SDK sources are missing from $sdk_link"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources; then
    base=$(apt-get indextargets --format '$(BASE_URI)' 'Created-By: Packages' | head -n1)
    mirror=${base%%/dists/*}
    cat >/etc/apt/sources.list.d/corvane-deb-src.sources <<EOF
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  apt-get update -qq
  rm -rf "$sdk_cache/download"
  mkdir -p "$sdk_cache/download"
  # apt fetches as _apt where it can write.
  if id _apt >/dev/null 2>&1; then chown _apt "$sdk_cache/download"; fi
  (cd "$sdk_cache/download" && apt-get source -qq 7zip >/dev/null)
  source_dir=$(find "$sdk_cache/download" -mindepth 3 -maxdepth 3 -path '*/C/LzmaDec.c' -printf '%h\n' | head -n1)
  if [ -z "$source_dir" ]; then
    echo "bootstrap: the 7zip source package holds no C/LzmaDec.c" >&2
    exit 1
  fi
  version=$(basename "$(dirname "$source_dir")")
  rm -rf "${sdk_cache:?}/$version"
  mv "$(dirname "$source_dir")" "$sdk_cache/$version"
  rm -rf "$sdk_cache/download"
  ln -sfn "$version/C" "$sdk_link"
fi

# The release checks validate the CycloneDX bill of materials with the CycloneDX
# project's library from npm, kept outside any checkout; node and npm are Debian's
# where the machine has none.
bom_dir=/var/cache/corvane/cyclonedx
bom_packages='"@cyclonedx/cyclonedx-library": "7.1.0", "ajv": "8.17.1", "ajv-formats": "3.0.1", "ajv-formats-draft2019": "1.6.1"'
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  need_root "node and npm are missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
if ! grep -qF "$bom_packages" "$bom_dir/package.json" 2>/dev/null ||
   [ ! -f "$bom_dir/node_modules/@cyclonedx/cyclonedx-library/package.json" ]; then
  need_root "the CycloneDX library is missing from $bom_dir"
  rm -rf "$bom_dir"
  mkdir -p "$bom_dir"
  echo "{ \"name\": \"corvane-bom-check\", \"private\": true, \"dependencies\": { $bom_packages } }" \
    >"$bom_dir/package.json"
  (cd "$bom_dir" && npm install --omit=optional --no-audit --no-fund --loglevel=error >/dev/null)
fi

# Wine and the tests need both locales; generate only what is missing.
need_locale=0
for l in en_US.UTF-8 ja_JP.UTF-8; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || need_locale=1
done
if [ "$need_locale" -eq 1 ]; then
  need_root "the locales en_US.UTF-8 and ja_JP.UTF-8 are missing"
  sed -i -E 's/^# *(en_US.UTF-8 UTF-8)/\1/; s/^# *(ja_JP.UTF-8 UTF-8)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi

# Tests that need an unprivileged Windows side run Wine as this user.
if ! id corvanetest >/dev/null 2>&1; then
  need_root "the test user corvanetest is missing"
  useradd --system --no-create-home --shell /usr/sbin/nologin corvanetest
fi
