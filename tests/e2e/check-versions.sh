#!/usr/bin/env bash
# Two versions side by side, as a publisher's next release lands beside the first: the
# development tree's setup and one of another version tag, built in a tree of its own,
# are installed into one prefix with scripts/install-headless.sh (the second with the
# drivers of BUILD-FOLDER, reading its tree's identity.env). Each has its own folder,
# entry and two shortcuts. Removing the second with scripts/remove.sh leaves the first
# whole, with the settings key they share, and names it; removing the first, the last
# one, takes the key.
#   check-versions.sh SOURCE-FOLDER BUILD-FOLDER PREFIX-TEMPLATE WORK-FOLDER
sources=$1 build=$2 template=$3 work=$4
source "$sources/tests/e2e/check-lib.sh"
source "$build/identity.env"
first=$CORVANE_VERSION_TAG first_key=$CORVANE_UNINSTALL_KEY
second=Ver.1.1.0
[ "$second" != "$first" ] || second=Ver.1.2.0
rm -rf "$work"
mkdir -p "$work"
trap 'stop_wine; rm -rf "$work/prefix" "$work/home"' EXIT
fresh_prefix "$template"
list=$CORVANE_UNINSTALL_LIST
settings='HKCU\Software\tolva\Corvane'

# The next version: the same sources and sample payload, another version tag, the setup only.
tree="$work/next"
echo "building the setup of $second in $tree"
if ! { cmake -S "$sources" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" \
         -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_VERSION_TAG="$second" &&
       cmake --build "$tree" --target Corvane_Setup -j 2; } >"$work/next-build.log" 2>&1; then
  tail -n 40 "$work/next-build.log"
  echo "FAIL: the build of $second failed"
  exit 1
fi
second_key=$(source "$tree/identity.env" && echo "$CORVANE_UNINSTALL_KEY")

output=$(run "$sources/scripts/install-headless.sh" "$build" "$work/prefix" "$work/shots-1")
status=$?
check "$first installs" '[ $status -eq 0 ]' || echo "$output"
run_shown "$sources/scripts/install-headless.sh" "$tree" "$work/prefix" "$work/shots-2" "$build"
check "$second installs beside it, with the titles of its own tree" '[ $status -eq 0 ]'
check "into a folder of its own" 'has "Installed into C:\\Program Files (x86)\\TOLVA\\Corvane$second:"'
programs=$work/prefix/drive_c/Program\ Files\ \(x86\)/TOLVA
check "both folders are there" '[ -f "$programs/Corvane$first/Corvane.exe" ] && [ -f "$programs/Corvane$second/Corvane.exe" ]'
check "both entries are listed" 'query "$list\\$first_key" /reg:32 && query "$list\\$second_key" /reg:32'
links=$(find "$work/prefix/drive_c/users" -iname "Corvane Ver.*.lnk" | wc -l)
check "four shortcuts, two of each" '[ "$links" -eq 4 ]'

run_shown "$sources/scripts/remove.sh" "$tree" "$work/prefix" "$work/remove-2" "$build"
check "removing $second succeeds" '[ $status -eq 0 ]'
check "through its own entry" 'has "Removing through the uninstall entry: uninstaller --remove $second_key"'
check "it says that nothing of $second is left" 'has "Nothing of Corvane $second is left."'
check "and names $first, still installed" \
  'grep -q "^Still installed, side by side" <<<"$output" && has "  Corvane $first ($first_key)"'
check "the settings key stays for $first" 'query "$settings"'
check "$first is whole: its folder, entry and shortcuts" \
  '[ "$(ls "$programs/Corvane$first" | wc -l)" -eq 7 ] && query "$list\\$first_key" /reg:32 &&
   [ "$(find "$work/prefix/drive_c/users" -iname "Corvane $first.lnk" | wc -l)" -eq 2 ]'
check "nothing of $second is on the machine" \
  '[ ! -e "$programs/Corvane$second" ] && ! query "$list\\$second_key" /reg:32 &&
   [ "$(find "$work/prefix/drive_c/users" -iname "Corvane $second.lnk" | wc -l)" -eq 0 ]'
stop_wine

run_shown "$sources/scripts/remove.sh" "$build" "$work/prefix" "$work/remove-1"
check "removing $first, the last, succeeds" '[ $status -eq 0 ]'
check "and nothing of Corvane is left" 'has "Nothing of Corvane is left." && ! grep -q "^Still installed" <<<"$output"'
check "the settings key went with the last version" '! query "$settings" && ! query "HKCU\\Software\\tolva"'
check "so did the maker's folder" '[ ! -e "$programs" ]'
exit $fail
