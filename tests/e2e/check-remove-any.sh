#!/usr/bin/env bash
# scripts/remove.sh with an Uninst.exe of a publisher's own, on a fresh copy of the
# prefix template: the setup is installed as run.sh --tree installs a tree's setup
# (the setup from one folder, the driver from the build with the tests), then the
# installed Uninst.exe is replaced by the publisher's. Its boxes (its own caption,
# OK/Cancel, then OK) are answered and nothing is left. One that asks again after
# every answer is given up on after the driver's limit, with a message that names
# what it showed, and the script ends.
#   check-remove-any.sh SOURCE-FOLDER BUILD-FOLDER PREFIX-TEMPLATE PUBLISHER-UNINST INSISTENT-UNINST
sources=$1 build=$2 template=$3 polite=$4 insistent=$5
source "$sources/tests/e2e/check-lib.sh"
fresh_work corvane-remove-any "$template"
mkdir -p "$work/tree"
# A tree that holds only its setup and the identity it was configured with, as a
# publisher's tree built without the tests.
cp "$build/Corvane_Setup.exe" "$build/identity.env" "$work/tree/"

# Installs the tree's setup and puts PROGRAM in place of the installed Uninst.exe.
install_with() {
  output=$(run "$sources/scripts/install-headless.sh" "$work/tree" "$work/prefix" "$work/install-shots" "$build")
  local status=$?
  check "the tree's setup is installed with the build's driver" '[ $status -eq 0 ]'
  [ $status -eq 0 ] || { echo "$output"; exit 1; }
  folder=$(sed -n 's/^Installed into \(.*\):$/\1/p' <<<"$output")
  unix=$work/prefix/drive_c/${folder#C:\\}
  unix=${unix//\\//}
  cp "$1" "$unix/Uninst.exe"
}

# The removal as run.sh --remove makes it; its output is shown.
remove() { run_shown "$sources/scripts/remove.sh" "$work/tree" "$work/prefix" "$work/shots" "$build"; }

install_with "$polite"
remove
check "the removal through the publisher's uninstaller succeeds" '[ $status -eq 0 ]'
check "its question, with its own caption, is answered OK" \
  'has "Box 1 (question) \"Corvane Removal\", answered OK:" && has "  Do you want to remove Corvane and all of its components?"'
check "then its result box from its copy, answered OK" \
  'has "Box 2 (information) \"Corvane Removal\", answered OK:" && has "  Corvane has been removed from this computer."'
check "no third box" '! grep -q "^Box 3 " <<<"$output"'
check "it says that nothing is left" 'has "Nothing of Corvane is left."'
check "the install folder is gone" '[ -n "$folder" ] && [ ! -e "$unix" ]'
check "the boxes were photographed" '[ -s "$work/shots/1-question.png" ] && [ -s "$work/shots/2-result.png" ]'
stop_wine

install_with "$insistent"
started=$(date +%s)
remove
check "an uninstaller that keeps asking: the removal fails" '[ $status -ne 0 ]'
check "the driver answered its boxes with their default button" \
  'has "Box 1 (question) \"Corvane Removal\", answered \"Retry\":" && has "Box 20 (question) \"Corvane Removal\", answered \"Retry\":"'
check "and gave up after 20, naming what it saw" \
  'grep -qF "The removal stopped: gave up: it answered 20 boxes and more kept coming; it saw box \"Corvane Removal\": \"Are you sure?\" (20 times)" <<<"$output"'
check "it says what is left" 'has "Left of Corvane after the removal:" && has "  folder   $folder"'
echo "the second removal took $(($(date +%s) - started)) s"
exit $fail
