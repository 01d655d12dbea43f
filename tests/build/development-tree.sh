#!/usr/bin/env bash
# The development tree, build/, after a publisher's settings were given there:
# configured again as run.sh and test.sh do (scripts/common.sh), it holds the same
# tests as in a fresh copy of the sources and says what it put back. The copy lies
# inside an unrelated git work tree, as sources unpacked from an archive may: the
# release time is not that tree's last commit but 0, or SOURCE_DATE_EPOCH when set,
# which the tree keeps until it is given again or cleared.
#   development-tree.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
sources=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
unset SOURCE_DATE_EPOCH

rm -rf "$work"
outer="$work/outer"
mkdir -p "$outer"
git -C "$outer" init -q &&
  GIT_AUTHOR_DATE=@1600000000 GIT_COMMITTER_DATE=@1600000000 \
    git -C "$outer" -c user.name=Outer -c user.email=outer@example.com commit -q --allow-empty -m outer ||
  { echo "FAIL: cannot make the outer repository"; exit 1; }
copy="$outer/corvane"
copy_sources "$copy"

configure_as_scripts() { bash -c 'source "$1/scripts/common.sh" && configure' _ "$copy"; }
# The native tests' project (tests/native, a project of its own) registers its tests
# when it is configured, at build.
registered() {
  cmake --build "$copy/build" --target native_tests-configure -j 2 >"$work/native.log" 2>&1 || cat "$work/native.log" >&2
  (cd "$copy/build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort)
}
settings() { cat "$copy/build/release-settings.txt" 2>/dev/null; }

configure_as_scripts >"$work/fresh.log" 2>&1 || { cat "$work/fresh.log"; echo "FAIL: a fresh configure"; exit 1; }
fresh=$(registered)
check "a fresh tree registers the removal scenarios, the sample payload's and the native tests" \
  'grep -qx "e2e.UninstallFull.en.win64" <<<"$fresh" && grep -qx "payload_sample_tests" <<<"$fresh" &&
   grep -q "^native" <<<"$fresh"'
cmake "$copy/build" >"$work/again.log" 2>&1
check "inside another work tree the release time is 0, not that tree's commit" \
  '[ "$(settings | head -n 1)" = "time 0" ] &&
   grep -q "Release time stamp: 0 (the sources lie inside another repository" "$work/again.log"'
SOURCE_DATE_EPOCH=1234567890 cmake "$copy/build" >"$work/epoch.log" 2>&1
check "SOURCE_DATE_EPOCH at configure is the release time" '[ "$(settings | head -n 1)" = "time 1234567890" ]'
cmake "$copy/build" >"$work/kept.log" 2>&1
check "a configure without it keeps that time for the tree" '[ "$(settings | head -n 1)" = "time 1234567890" ]'
SOURCE_DATE_EPOCH=1234567891 cmake "$copy/build" >"$work/epoch.log" 2>&1
check "SOURCE_DATE_EPOCH given again replaces it" '[ "$(settings | head -n 1)" = "time 1234567891" ]'
cmake "$copy/build" -DCORVANE_RELEASE_TIME= >"$work/cleared.log" 2>&1
check "-DCORVANE_RELEASE_TIME= goes back to the sources' own time" '[ "$(settings | head -n 1)" = "time 0" ]'
SOURCE_DATE_EPOCH=1234567890 cmake "$copy/build" >"$work/epoch.log" 2>&1

# A publisher's settings in build/, as the README once showed them.
payload="$work/payload"
mkdir -p "$payload/en" "$payload/ja"
for file in Corvane.exe Default.lng 0411.lng en/Readme.rtf en/License.rtf en/Corvane.chm \
            ja/Readme.rtf ja/License.rtf ja/Corvane.chm; do
  echo "a publisher's $file" >"$payload/$file"
done
# A real key, which configure tries, and a time within its certificate's validity.
make_test_ca "$work/keys" || exit 1
if ! (cd "$copy" && SOURCE_DATE_EPOCH=1234567890 cmake --preset mingw-release -DCORVANE_PAYLOAD_DIR="$payload" -DCORVANE_BUILD_TESTS=OFF \
        -DCORVANE_SIGN_PKCS12="$work/keys/signer.p12" -DCORVANE_SIGN_PASSWORD_FILE="$work/keys/password.txt" \
        -DCORVANE_SIGN_PAYLOAD=ON) >"$work/publisher.log" 2>&1; then
  cat "$work/publisher.log"
  echo "FAIL: the publisher's configure"
  exit 1
fi
check "the publisher's settings took (signing on)" 'settings | grep -q "^sign ON "'

# What the earlier configures registered goes, so that only this one's tests count
# (the native tests' project keeps its own: it is configured again when its settings change).
find "$copy/build" -path "$copy/build/tests/native" -prune -o -name CTestTestfile.cmake -exec rm -f {} +
configure_as_scripts >"$work/scripts.log" 2>&1
status=$?
cat "$work/scripts.log"
check "configured as the scripts do, it succeeds" '[ $status -eq 0 ]'
now=$(registered)
check "the same tests as in the fresh tree" '[ "$now" = "$fresh" ]'
[ "$now" = "$fresh" ] || diff <(echo "$fresh") <(echo "$now") | head -n 20
check "signing is off again" 'settings | grep -q "^sign OFF "'
check "and the time is the sources' own again" '[ "$(settings | head -n 1)" = "time 0" ]'
check "the sample payload again" \
  'grep -q "^CORVANE_PAYLOAD_DIR:PATH=$" "$copy/build/CMakeCache.txt"'
for setting in CORVANE_PAYLOAD_DIR CORVANE_SIGN_PKCS12 CORVANE_SIGN_PAYLOAD CORVANE_BUILD_TESTS; do
  check "it says that it puts $setting back" 'grep -q "^note: build/ had $setting=" "$work/scripts.log"'
done
[ "$fail" = 0 ] && rm -rf "$work"
exit $fail
