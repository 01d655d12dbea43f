#!/usr/bin/env bash
# Photographs every page of the wizard in English and Japanese under Xvfb, in a Wine
# virtual desktop (so the windows have their frames), into docs/screenshots/; then
# the uninstaller's question and closing boxes in both languages, of a removal
# through the uninstall entry after a real installation (install-headless.sh,
# remove.sh). Needs a build (cmake --build build); BUILD= names another build folder, and
# LICENCES= a folder with en/License.rtf and ja/License.rtf to show instead of the
# payload's (or, without a payload, the samples in tests/wizard/fixtures). The wizard is
# photographed at 96 DPI (en-1-welcome.png, ...) and at 144 DPI (en144-1-welcome.png,
# ...); DPIS="96 144 192" names other screens. WIZARD_ONLY=1 leaves the uninstaller's
# boxes as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine.sh"
build=${BUILD:-$root/build}
harness="$build/tests/wizard/wizard_screenshot_harness.exe"
out="$root/docs/screenshots"
[ -x "$harness" ] || { echo "screenshots: build first (no $harness)" >&2; exit 1; }

template="$build/wine-templates/win64"
bash "$root/scripts/make-prefix.sh" "$template" win64 # builds or refreshes it

begin_run shots
read -r -a dpis <<<"${DPIS:-96 144}"
largest=96
for dpi in "${dpis[@]}"; do [ "$dpi" -gt "$largest" ] && largest=$dpi; done
mkdir -p "$work/home" "$out"
export HOME="$work/home"
# A screen, and a Wine desktop on it, that hold the wizard at the largest DPI.
XVFB_SCREEN="$((1024 * largest / 96))x$((768 * largest / 96))x24" start_xvfb "$work" ||
  { echo "screenshots: Xvfb did not start" >&2; exit 1; }

names=(welcome licence confirm installing complete failed)
for dpi in "${dpis[@]}"; do
  # A machine of its own for each DPI, its screen set as the display settings set it.
  prefix="$work/prefix-$dpi"
  cp -a "$template" "$prefix"
  use_wine "$prefix"
  export HOME="$work/home"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wait_for_wine 60
  desktop="$((800 * dpi / 96))x$((600 * dpi / 96))"
  tag=""
  [ "$dpi" = 96 ] || tag=$dpi
  for lang in en ja; do
    case $lang in ja) locale=ja_JP.UTF-8 ;; *) locale=en_US.UTF-8 ;; esac
    licence="$root/tests/wizard/fixtures/licence.$lang.rtf"
    for candidate in "${LICENCES:-/nonexistent}/$lang/License.rtf" "$root/payload/$lang/License.rtf"; do
      if [ -f "$candidate" ]; then licence=$candidate; break; fi
    done
    for page in 1 2 3 4 5 6; do
      ready="$work/ready.$dpi.$lang.$page"
      LANG=$locale LC_ALL=$locale wine explorer /desktop=shot,$desktop "$harness" $page \
        "$(wine_path "$licence")" "$(wine_path "$ready")" >/dev/null 2>&1 &
      pid=$!
      for _ in $(seq 1 600); do [ -s "$ready" ] && break; sleep 0.1; done
      [ -s "$ready" ] || { echo "screenshots: page $page ($lang) did not come up" >&2; exit 1; }
      read -r x y w h <"$ready"
      png="$out/$lang$tag-$page-${names[$((page - 1))]}.png"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$png"
      : >"$ready.done"
      wait "$pid" || true
      wait_for_wine 60
      echo "saved $png"
    done
  done
done
stop_xvfb
[ "${WIZARD_ONLY:-0}" = 1 ] && exit 0

# The uninstaller's boxes, each removal after a real installation on a fresh prefix:
# the question and the closing box of a whole removal, and the closing box of one
# that could not be completed (the desktop shortcut made a second name of another
# file of the user's, which the uninstaller leaves and lists).
for lang in en ja; do
  case $lang in ja) locale=ja_JP.UTF-8 ;; *) locale=en_US.UTF-8 ;; esac
  for kind in whole incomplete; do
    machine="$work/uninstall-$kind-$lang"
    mkdir -p "$machine/home"
    cp -a "$template" "$machine/prefix"
    run() { env -u DISPLAY HOME="$machine/home" LANG=$locale LC_ALL=$locale bash "$@" >"$machine/log" 2>&1; }
    run "$root/scripts/install-headless.sh" "$build" "$machine/prefix" "$machine/install" || {
      cat "$machine/log" >&2; echo "screenshots: the installation ($lang) did not go through" >&2; exit 1; }
    if [ "$kind" = whole ]; then
      run "$root/scripts/remove.sh" "$build" "$machine/prefix" "$machine/boxes" || {
        cat "$machine/log" >&2; echo "screenshots: the removal ($lang) did not go through" >&2; exit 1; }
      shots=("1-question:1-question" "2-result:2-result")
    else
      link=$(find -L "$machine/prefix/drive_c/users" -path '*/Desktop/*' -name 'Corvane*.lnk' | head -n 1)
      [ -n "$link" ] || { echo "screenshots: no desktop shortcut ($lang)" >&2; exit 1; }
      echo "the user's own file" >"$machine/users-file.txt"
      ln -f "$machine/users-file.txt" "$link"
      run "$root/scripts/remove.sh" "$build" "$machine/prefix" "$machine/boxes" || true # something is left
      shots=("2-result:3-incomplete")
    fi
    for shot in "${shots[@]}"; do
      box="$machine/boxes/${shot%%:*}.png"
      [ -f "$box" ] || { cat "$machine/log" >&2; echo "screenshots: no box ${shot%%:*} ($lang)" >&2; exit 1; }
      png="$out/$lang-uninstall-${shot#*:}.png"
      cp "$box" "$png"
      echo "saved $png"
    done
  done
done
