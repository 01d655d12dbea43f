#!/usr/bin/env bash
# What scripts/run.sh does without a display (scripts/install-headless.sh), on a
# fresh copy of the prefix template: it installs, prints the installed files with
# their sizes, the two shortcuts and the two registry records, and leaves a
# screenshot of every page it passed.
#   check-headless-run.sh SOURCE-FOLDER BUILD-FOLDER PREFIX-TEMPLATE PAYLOAD-INPUT-FOLDER
sources=$1 build=$2 template=$3 inputs=$4
source "$sources/tests/e2e/check-lib.sh"
identity_of "$build"
fresh_work corvane-headless "$template"
shots="$work/shots"
run_shown "$sources/scripts/install-headless.sh" "$build" "$work/prefix" "$shots"

check "the script succeeds" '[ $status -eq 0 ]'
check "it says that it installs without a display" 'grep -q "^No display: installing through the wizard" <<<"$output"'

folder="C:\\Program Files (x86)\\TOLVA\\Corvane$tag"
check "it names the install folder" 'has "Installed into $folder:"'
for file in Corvane.exe Default.lng 0411.lng en/Readme.rtf en/License.rtf en/Corvane.chm Uninst.exe; do
  line=$(printf '  %-16s %10s bytes' "$(basename "$file")" "$(stat -c %s "$inputs/$file")")
  check "it lists $(basename "$file") with the size of its input" 'has "$line"'
done
check "it lists seven files" '[ "$(grep -c " bytes$" <<<"$output")" -eq 7 ]'

target="$folder\\Corvane.exe"
check "the Start-menu shortcut and its target" \
  'grep -qF -- "\\Start Menu\\Programs\\Corvane $tag.lnk -> $target" <<<"$output"'
check "the desktop shortcut and its target" 'grep -qF -- "\\Desktop\\Corvane $tag.lnk -> $target" <<<"$output"'

check "the settings record" 'has "  HKEY_CURRENT_USER\\Software\\tolva\\Corvane" && grep -qE "^ +Install +REG_DWORD +0x1$" <<<"$output"'
check "the uninstall record" \
  'has "  HKEY_LOCAL_MACHINE${CORVANE_UNINSTALL_ENTRY#HKLM}" &&
   grep -qE "^ +DisplayName +REG_SZ +Corvane $tag$" <<<"$output" &&
   grep -qF "UninstallString    REG_SZ    \"$folder\\Uninst.exe\"" <<<"$output"'

check "it says where the screenshots are" 'has "Screenshots of the pages passed, in $shots:"'
for page in 1-welcome 2-licence 3-confirm 5-complete; do
  png="$shots/$page.png"
  check "$page.png is listed and is a picture of the wizard" \
    'has "  $page.png" && [ "$(identify -format "%m %k" "$png" 2>/dev/null | cut -d" " -f1)" = PNG ] &&
     [ "$(identify -format "%k" "$png")" -gt 50 ]'
done
exit $fail
