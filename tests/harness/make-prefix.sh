#!/usr/bin/env bash
# Creates the Wine prefix template that every test run copies: once per build
# tree and architecture (win64 or win32), again only when Wine changes.
set -euo pipefail
dir=$1
arch=$2
want="$(wine --version) $arch profile-folders fonts-2"
if [ -f "$dir/.corvane-template" ] && [ "$(cat "$dir/.corvane-template")" = "$want" ]; then
  exit 0
fi

mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
if [ -f "$dir/.corvane-template" ] && [ "$(cat "$dir/.corvane-template")" = "$want" ]; then
  exit 0
fi

tmp="$dir.new"
rm -rf "$tmp" "$dir"
mkdir -p "$tmp.home"
export HOME="$tmp.home" WINEPREFIX="$tmp" WINEARCH="$arch" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=d;winemenubuilder.exe=d"
unset DISPLAY
wineboot -i >/dev/null 2>&1
# No crash dialog: a crashing test must end, not wait for a click.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Dialog fonts: "MS Shell Dlg" is Tahoma, and under code page 932 "MS UI Gothic";
# neither ships here. Without them Japanese falls back to a fixed-pitch face (text
# clipped) and, once one is named, Tahoma follows its font link to it.
for face in 'Tahoma=DejaVu Sans' 'MS UI Gothic=IPAPGothic'; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" /t REG_SZ /d "${face#*=}" /f >/dev/null 2>&1
done
wineserver -w
# The profile's Desktop, Documents... link to the home of this first boot, which
# is removed below: make them real folders, as a Windows profile has.
find "$tmp/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
  while IFS= read -r -d '' link; do rm -f "$link" && mkdir "$link"; done
rm -rf "$tmp.home"
echo "$want" >"$tmp/.corvane-template"
mv "$tmp" "$dir"
