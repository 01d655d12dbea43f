#!/usr/bin/env bash
# Creates the Wine prefix template that every test run copies: once per build
# tree and architecture (win64 or win32), again only when Wine changes.
set -euo pipefail
dir=$1
arch=$2
want="$(wine --version) $arch profile-folders"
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
wineserver -w
# The profile's Desktop, Documents... link to the home of this first boot, which
# is removed below: make them real folders, as a Windows profile has.
find "$tmp/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
  while IFS= read -r -d '' link; do rm -f "$link" && mkdir "$link"; done
rm -rf "$tmp.home"
echo "$want" >"$tmp/.corvane-template"
mv "$tmp" "$dir"
