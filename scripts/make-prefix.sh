#!/usr/bin/env bash
# Creates the Wine prefix template that every test run copies: once per build
# tree and architecture (win64 or win32), again only when Wine changes.
#   make-prefix.sh [--check] DIR win64|win32
# --check only tells: exit 0 when DIR is up to date, 1 when it would be made anew.
set -euo pipefail
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
dir=$1
arch=$2
want="$(wine --version) $arch profile-folders fonts-3"
if [ -f "$dir/.corvane-template" ] && [ "$(cat "$dir/.corvane-template")" = "$want" ]; then
  exit 0
fi
[ "$check" = 0 ] || exit 1

# Wine draws the caption buttons (close, minimise) with its symbol font Marlett,
# which Debian ships apart (fonts-wine) and this Wine does not look for in its data
# folder: without a copy in the prefix's Fonts folder they show as letters ("r").
marlett=""
for fonts in /usr/share/wine/fonts "$(dirname "$(command -v wine)")/../share/wine/fonts"; do
  if [ -f "$fonts/marlett.ttf" ]; then marlett="$fonts/marlett.ttf"; break; fi
done
[ -n "$marlett" ] || echo "make-prefix.sh: no marlett.ttf (Debian package fonts-wine): caption" \
  "buttons will show as letters" >&2

mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
if [ -f "$dir/.corvane-template" ] && [ "$(cat "$dir/.corvane-template")" = "$want" ]; then
  exit 0
fi

tmp="$dir.new"
log="$dir.log"
source "$(dirname "$0")/wine.sh"
use_wine "$tmp"
export HOME="$tmp.home" WINEARCH="$arch"
unset DISPLAY

# One attempt at the prefix in $tmp; everything Wine says goes into $log.
make_once() {
  rm -rf "$tmp" "$tmp.home" "$dir"
  mkdir -p "$tmp.home"
  : >"$log"
  wineboot -i >>"$log" 2>&1 || { echo "(wineboot -i ended with $?)" >>"$log"; return 1; }
  # No crash dialog: a crashing test must end, not wait for a click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1 ||
    return 1
  # Dialog fonts: "MS Shell Dlg" is Tahoma, and under code page 932 "MS UI Gothic";
  # neither ships here. Without them Japanese falls back to a fixed-pitch face (text
  # clipped) and, once one is named, Tahoma follows its font link to it.
  local face
  for face in 'Tahoma=DejaVu Sans' 'MS UI Gothic=IPAPGothic'; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" /t REG_SZ /d "${face#*=}" /f \
      >>"$log" 2>&1 || return 1
  done
  wineserver -w >>"$log" 2>&1 || return 1
  # A boot that ended well but left no machine is no prefix either.
  [ -f "$tmp/system.reg" ] && [ -f "$tmp/user.reg" ] && [ -d "$tmp/drive_c/windows/Fonts" ] ||
    { echo "(no system.reg, user.reg or drive_c/windows/Fonts in $tmp)" >>"$log"; return 1; }
}

# A prefix that cannot be made says why (what Wine said), and is tried once more.
attempt=1
until make_once; do
  echo "make-prefix.sh: the $arch prefix could not be made (attempt $attempt of 2); Wine said:" >&2
  sed 's/^/  | /' "$log" >&2
  wineserver -k >/dev/null 2>&1 || true
  if [ "$attempt" -ge 2 ]; then
    rm -rf "$tmp" "$tmp.home"
    echo "make-prefix.sh: giving up on $dir (the log stays in $log)" >&2
    exit 1
  fi
  attempt=$((attempt + 1))
  sleep 2
done
[ -z "$marlett" ] || cp "$marlett" "$tmp/drive_c/windows/Fonts/marlett.ttf"
# The profile's Desktop, Documents... link to the home of this first boot, which
# is removed below: make them real folders, as a Windows profile has.
find "$tmp/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
  while IFS= read -r -d '' link; do rm -f "$link" && mkdir "$link"; done
rm -rf "$tmp.home"
echo "$want" >"$tmp/.corvane-template"
mv "$tmp" "$dir"
