#!/usr/bin/env bash
# Runs one Windows program under Wine on a clean "machine": a private copy of the
# prefix template, a private home folder and a private Xvfb display.
#   run-wine.sh --template DIR [--lang en|ja] [--dpi N] [--unprivileged] [--keep] -- PROGRAM [ARGS...]
# The program's exit code is this script's exit code. The program sees
#   CORVANE_TEST_WORK  a scratch folder (Unix path) that is removed afterwards.
set -uo pipefail

arguments=("$@") # for a second run (below)
template="" lang=en dpi="" unprivileged=0 keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --template) template=$2; shift 2 ;;
    --lang) lang=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --unprivileged) unprivileged=1; shift ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) echo "run-wine.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$template" ] && [ $# -gt 0 ] || { echo "usage: run-wine.sh --template DIR -- PROGRAM [ARGS]" >&2; exit 2; }
[ -f "$template/.corvane-template" ] || { echo "run-wine.sh: no prefix template at $template" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-wine.XXXXXX")
chmod 755 "$work"
prefix="$work/prefix"
mkdir -p "$work/home" "$work/scratch" "$work/tmp"

# Hard links for the system's large binaries (nothing writes to them), private
# copies of everything else (registry, ini files), so no run changes the template.
cp -al "$template" "$prefix"
find "$prefix" -type f -links +1 ! \( -path "$prefix/drive_c/windows/*" \( -iname '*.dll' \
  -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.acm' \
  -o -iname '*.cpl' -o -iname '*.tlb' -o -iname '*.ax' -o -iname '*.ds' -o -iname '*.com' \
  -o -iname '*.nls' -o -iname '*.ttf' -o -iname '*.fon' -o -iname '*.msstyles' \) \) -print0 |
  while IFS= read -r -d '' f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f"; done

# Debian's Wine notes in the prefix the randomly named folder that holds its server's
# socket. The template's note would send every run, whoever runs it, to one folder
# (a folder of another user cannot be entered): each run makes its own.
rm -f "$prefix/wineserver"

# The screen's DPI, as the display settings set it: Wine 8 and 10 take the user's
# Control Panel\Desktop LogPixels first (Wine 8 falls back on the machine's Hardware
# Profiles\Current\Software\Fonts value). Written into the private copy before Wine starts.
if [ -n "$dpi" ]; then
  case "$dpi" in *[!0-9]*) echo "run-wine.sh: --dpi wants a number" >&2; exit 2 ;; esac
  awk -v value="$(printf '"LogPixels"=dword:%08x' "$dpi")" '
    { print }
    /^\[Control Panel\\\\Desktop\] / { section = 1; next }
    section && /^#time=/ { print value; section = 0; done = 1; next }
    { section = 0 }
    END { if (!done) exit 1 }' "$prefix/user.reg" >"$prefix/user.reg.dpi" &&
    mv -f "$prefix/user.reg.dpi" "$prefix/user.reg" ||
    { echo "run-wine.sh: no Control Panel\\Desktop key in the template to set the DPI in" >&2; exit 2; }
fi

# Wine's server folder goes into the private TMPDIR, but Debian's Wine 10 aborts
# whenever TMPDIR is set: there the server folder stays in /tmp. Asked of a prefix
# of its own, as Wine notes in a prefix whose server folder it uses.
wine_tmp=("TMPDIR=$work/tmp")
mkdir "$work/probe"
(env -i PATH="$PATH" "WINEPREFIX=$work/probe" "${wine_tmp[@]}" wineserver -k) >/dev/null 2>&1
[ $? -lt 128 ] || wine_tmp=()

source "$(dirname "$0")/../../scripts/wine.sh"
cleanup() {
  env -i PATH="$PATH" "WINEPREFIX=$prefix" "${wine_tmp[@]}" wineserver -k >/dev/null 2>&1
  # Without the private TMPDIR the run's server folder is in /tmp.
  local server_dir
  server_dir=$(cat "$prefix/wineserver" 2>/dev/null)
  case "$server_dir" in /tmp/wine-??????) rm -rf "$server_dir" ;; esac
  stop_xvfb
  if [ "$keep" = 1 ]; then echo "run-wine.sh: kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

start_xvfb "$work" || { echo "run-wine.sh: Xvfb did not start" >&2; exit 2; }

case "$lang" in
  ja) locale=ja_JP.UTF-8 ;;
  *) locale=en_US.UTF-8 ;;
esac

environment=(
  "DISPLAY=$DISPLAY" "XAUTHORITY=$XAUTHORITY"
  "WINEPREFIX=$prefix" "HOME=$work/home" "WINEDEBUG=${WINEDEBUG:--all}"
  "WINEDLLOVERRIDES=$wine_dll_overrides${CORVANE_WINEDLLOVERRIDES:+;$CORVANE_WINEDLLOVERRIDES}"
  "LANG=$locale" "LC_ALL=$locale" "CORVANE_TEST_WORK=$work/scratch"
  "${wine_tmp[@]}"
)
# Settings a test passes to its program (CORVANE_*) go through as they are.
while IFS= read -r name; do
  case "$name" in CORVANE_WINEDLLOVERRIDES|CORVANE_TEST_WORK) ;; *) environment+=("$name=${!name}") ;; esac
done < <(compgen -e | grep '^CORVANE_' || true)

# The program's output is kept too, to tell in the end how it ended.
output="$work/output.txt"
if [ "$unprivileged" = 1 ]; then
  # Wine run as root may write into read-only files; some tests need a real user.
  id corvanetest >/dev/null 2>&1 || { echo "run-wine.sh: no user corvanetest (run the bootstrap)" >&2; exit 2; }
  # That user may not enter the build's folders (a checkout in root's home is mode
  # 700): the program, and every file or folder a CORVANE_* setting names, are
  # copied into the run's own folder, and the settings name the copies.
  mkdir -p "$work/inputs"
  if [ -f "$1" ]; then
    cp -p "$1" "$work/inputs/"
    set -- "$work/inputs/$(basename "$1")" "${@:2}"
  fi
  for i in "${!environment[@]}"; do
    name=${environment[$i]%%=*} value=${environment[$i]#*=}
    case "$name" in CORVANE_TEST_WORK) continue ;; CORVANE_*) ;; *) continue ;; esac
    case "$value" in /*) [ -e "$value" ] || continue ;; *) continue ;; esac
    mkdir -p "$work/inputs/$name"
    cp -a "$value" "$work/inputs/$name/" || exit 2
    environment[$i]="$name=$work/inputs/$name/$(basename "$value")"
  done
  find "$work" ! -type l \( -type d -o -links 1 \) -exec chown corvanetest:corvanetest {} +
  env -i PATH="$PATH" "${environment[@]}" setpriv --reuid=corvanetest --regid=corvanetest --clear-groups \
    wine "$@" 2>&1 | tee "$output"
  rc=${PIPESTATUS[0]}
  env -i PATH="$PATH" "WINEPREFIX=$prefix" "${wine_tmp[@]}" setpriv --reuid=corvanetest --regid=corvanetest --clear-groups \
    wineserver -k >/dev/null 2>&1
else
  env -i PATH="$PATH" "${environment[@]}" wine "$@" 2>&1 | tee "$output"
  rc=${PIPESTATUS[0]}
fi

# A signal ended Wine's process: say whether that came after every test had passed
# (a crash on the way out) or with the tests unfinished. Either way this run fails.
if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
  signal=SIG$(kill -l $((rc - 128)) 2>/dev/null || echo $((rc - 128)))
  if grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
    echo "run-wine.sh: every test passed, then Wine's process for $(basename "$1") ended by $signal" \
         "on its way out (exit $rc): a crash at exit, not a failed test" >&2
    # Wine can crash while it tears a process down on a loaded machine. The whole run is
    # made once more on a fresh machine; only a second run that ends cleanly passes, so
    # a program that always crashes on its way out still fails.
    if [ -z "${RUN_WINE_SECOND_RUN:-}" ]; then
      echo "run-wine.sh: running $(basename "$1") once more on a fresh machine" >&2
      cleanup
      trap - EXIT
      RUN_WINE_SECOND_RUN=1 bash "$0" "${arguments[@]}"
      exit $?
    fi
  else
    echo "run-wine.sh: Wine's process for $(basename "$1") was ended by $signal (exit $rc)" \
         "before its tests had all passed" >&2
  fi
fi
exit $rc
