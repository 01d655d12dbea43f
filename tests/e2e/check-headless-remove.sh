#!/usr/bin/env bash
# What `scripts/run.sh --remove` does without a display (scripts/remove.sh), on a
# fresh copy of the prefix template, after the installation run.sh makes: the boxes
# are answered and photographed, nothing is left and it says so; a second removal
# says that nothing is installed and fails. Installed again, with a file of the
# user's in the install folder, the removal lists that file and its folder as left
# and fails.
#   check-headless-remove.sh SOURCE-FOLDER BUILD-FOLDER PREFIX-TEMPLATE
sources=$1 build=$2 template=$3
source "$sources/tests/e2e/check-lib.sh"
identity_of "$build"
fresh_work corvane-remove-check "$template"
shots="$work/shots"

output=$(run "$sources/scripts/install-headless.sh" "$build" "$work/prefix" "$work/install-shots")
status=$?
check "the installation that run.sh makes succeeds" '[ $status -eq 0 ]'
[ $status -eq 0 ] || { echo "$output"; exit 1; }
folder=$(sed -n 's/^Installed into \(.*\):$/\1/p' <<<"$output")

run_shown "$sources/scripts/remove.sh" "$build" "$work/prefix" "$shots"
check "the removal succeeds" '[ $status -eq 0 ]'
check "it says that it removes without a display" 'has "No display: removing through the uninstall entry under Xvfb (Yes, then OK) ..."'
check "it removes through the uninstall entry" 'has "Removing through the uninstall entry: uninstaller --remove $key"'
check "the question is answered Yes" 'grep -q "^Box 1 (question), answered Yes:$" <<<"$output"'
check "then the result is answered OK" 'grep -q "^Box 2 (information), answered OK:$" <<<"$output"'
check "no third box" '! grep -q "^Box 3 " <<<"$output"'
check "the uninstaller ended with 0" 'has "The uninstaller ended with exit code 0."'
check "it says that nothing is left" 'has "Nothing of Corvane is left."'
check "and lists nothing as left" '! grep -q "^  \(file\|folder\|shortcut\|registry\) " <<<"$output"'
# Only what is still there waits for the restart: nothing of the install folder, whose
# files are all gone.
check "nothing of the install folder waits for the restart" \
  '! grep -qiF -- "$folder\\" <<<"$output"'
for png in 1-question 2-result; do
  check "$png.png is listed and is a picture of a box" \
    'has "  $png.png" && [ "$(identify -format "%m" "$shots/$png.png" 2>/dev/null)" = PNG ] &&
     [ "$(identify -format "%k" "$shots/$png.png")" -gt 20 ]'
done
# What the report says is what the prefix holds.
unix=$work/prefix/drive_c/${folder#C:\\}
unix=${unix//\\//}
check "the install folder is gone ($folder)" '[ -n "$folder" ] && [ ! -e "$unix" ] && [ ! -e "$(dirname "$unix")" ]'
links=$(find "$work/prefix/drive_c/users" -iname "Corvane $tag.lnk" | wc -l)
check "no shortcut is left" '[ "$links" -eq 0 ]'
check "no uninstall entry is left" \
  '! query "$CORVANE_UNINSTALL_ENTRY" /reg:32'
stop_wine

run_shown "$sources/scripts/remove.sh" "$build" "$work/prefix" "$shots"
check "a second removal fails" '[ $status -ne 0 ]'
check "and says that nothing is installed" \
  'has "Corvane is not installed in $work/prefix (no uninstall entry $key): nothing to remove."'
stop_wine

output=$(run "$sources/scripts/install-headless.sh" "$build" "$work/prefix" "$work/install-shots")
status=$?
check "installed again" '[ $status -eq 0 ]'
echo "the user's own notes" >"$unix/notes.txt"
run_shown "$sources/scripts/remove.sh" "$build" "$work/prefix" "$shots"
check "a removal that leaves something fails" '[ $status -ne 0 ]'
check "it lists the user's file and its folder as left" \
  'has "Left of Corvane after the removal:" && has "  folder   $folder" && has "  file     $folder\\notes.txt"'
check "and nothing else" '[ "$(grep -c "^  \(file\|folder\|shortcut\|registry\) " <<<"$output")" -eq 2 ]'
exit $fail
