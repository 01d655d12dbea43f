#!/usr/bin/env bash
# Installs, as root on Debian 12, every package the build and the tests need.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

packages=(
  cmake make ninja-build g++ clang libclang-rt-14-dev
  g++-mingw-w64-i686 gcc-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools
  lzma-dev googletest
  wine wine32:i386 wine64
  xvfb xauth x11-utils imagemagick
  locales fonts-noto-cjk fonts-ipafont-gothic fonts-dejavu-core
  fonts-wine
  python3
  fp-utils
  nsis
  osslsigncode openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bootstrap: missing packages (${missing[*]}); run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine and the tests need both locales; generate only what is missing.
need_locale=0
for l in en_US.UTF-8 ja_JP.UTF-8; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || need_locale=1
done
if [ "$need_locale" -eq 1 ]; then
  sed -i -E 's/^# *(en_US.UTF-8 UTF-8)/\1/; s/^# *(ja_JP.UTF-8 UTF-8)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi

# Tests that need an unprivileged Windows side run Wine as this user.
id corvanetest >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin corvanetest
