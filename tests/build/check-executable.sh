#!/usr/bin/env bash
# The setup (and the uninstaller) is a PE32 GUI program for i386, subsystem version
# 5.0, that imports only DLLs every Windows has in its system folder.
#   check-executable.sh EXE [OBJDUMP] [--no-page-align]
# --no-page-align: a program without a mapped payload (the uninstaller).
set -uo pipefail
exe=$1
objdump=${2:-i686-w64-mingw32-objdump}
page_align=1
[ "${3:-}" = "--no-page-align" ] && page_align=0
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; else echo "ok: $1"; fi; }

headers=$("$objdump" -p "$exe")
check "file format pei-i386" 'grep -q "file format pei-i386" <<<"$headers"'
check "PE32 (magic 010b)" 'grep -Eq "^Magic[[:space:]]+010b" <<<"$headers"'
check "GUI subsystem" 'grep -Eq "^Subsystem[[:space:]]+00000002" <<<"$headers"'
check "subsystem version 5.0" 'grep -Eq "^MajorSubsystemVersion[[:space:]]+5$" <<<"$headers" && grep -Eq "^MinorSubsystemVersion[[:space:]]+0$" <<<"$headers"'
check "stripped (no symbol table)" '! "$objdump" -t "$exe" 2>/dev/null | grep -q "^\[ *[0-9]"'

# The payload is mapped from the file, not copied: its section starts on a page.
if [ "$page_align" = 1 ]; then
  rsrc_offset=$("$objdump" -h "$exe" | awk '$2==".rsrc" {print $6}')
  check "resource section on a page boundary of the file" '[ -n "$rsrc_offset" ] && [ $((16#$rsrc_offset % 4096)) -eq 0 ]'
fi

allowed="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll msvcrt.dll comctl32.dll comdlg32.dll shlwapi.dll"
while read -r dll; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  if grep -qw "$lower" <<<"$allowed"; then
    echo "ok: imports $dll"
  else
    echo "FAIL: imports $dll, which is not a system DLL"
    fail=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
# msvcrt.dll of Windows 2000 and XP has none of the secure (*_s) functions.
secure=$(awk '/DLL Name:/ {dll=tolower($3)} dll=="msvcrt.dll" && NF==3 && $3 ~ /_s$/ {print $3}' <<<"$headers")
if [ -n "$secure" ]; then
  echo "FAIL: imports from msvcrt.dll that Windows 2000 lacks: $secure"
  fail=1
else
  echo "ok: no secure-CRT imports from msvcrt.dll"
fi
exit $fail
