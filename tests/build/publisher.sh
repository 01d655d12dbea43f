#!/usr/bin/env bash
# A publisher's build, as the README describes it, with a throwaway certificate
# authority: a payload folder without Uninst.exe gets the project's own uninstaller,
# signed; with the certificate alone (CORVANE_SIGN_PAYLOAD is on by default) a copy of
# the publisher's unsigned Corvane.exe is signed and the folder stays as it was; a
# program the publisher signed is packed as given; CORVANE_SIGN_PAYLOAD=OFF packs the
# unsigned ones with a warning naming them; clearing the certificate turns it all off.
# An Uninst.exe in the folder is packed as it is. Then the
# refusals: a payload file missing at configure, another SOURCE_DATE_EPOCH at build
# time and a wrong password each stop, and none leaves a Corvane_Setup.exe behind.
# The signed setup and its payload inputs stay in WORK-FOLDER/installed for the
# end-to-end installation of it.
#   publisher.sh SOURCE-FOLDER SAMPLE-PAYLOAD-INPUT WORK-FOLDER [cmake settings...]
set -uo pipefail
sources=$1 sample=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
fresh_work
keys="$work/keys"
make_test_ca "$keys" || exit 1
payload="$work/publisher payload"
make_publisher_payload "$sample" "$payload"
listing() { (cd "$payload" && find . -printf '%p %s %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(listing)

verifies() { osslsigncode verify -CAfile "$keys/ca.pem" -in "$1" 2>&1 | grep -q "^Signature verification: ok"; }
signer() { osslsigncode verify -CAfile "$keys/ca.pem" -in "$1" 2>&1 | grep -q "Subject: /CN=TOLVA Test Signer"; }

build="$work/build"
signing=(-DCORVANE_SIGN_PKCS12="$keys/signer.p12" -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt")
build_setup "$build" "$work/build.log" "$@" -DCORVANE_PAYLOAD_DIR="$payload" "${signing[@]}" || exit 1
staged="$build/payload-input"
check "configure says the project's uninstaller is packed" \
  'grep -q "with the project.s own Uninst.exe (the folder has none)" "$work/build.log"'
check "the packed Uninst.exe is the project's uninstaller" 'cmp -s "$staged/Uninst.exe" "$build/src/uninstaller/Uninst.exe"'
check "it is signed by the publisher's certificate" 'verifies "$staged/Uninst.exe" && signer "$staged/Uninst.exe"'
check "the publisher's Corvane.exe is packed signed (payload signing is on by default)" 'verifies "$staged/Corvane.exe" && signer "$staged/Corvane.exe"'
check "the setup is signed" 'verifies "$build/Corvane_Setup.exe"'
check "the publisher's folder is unchanged" '[ "$(listing)" = "$before" ]'
check "the publisher's Corvane.exe there is still unsigned" '! verifies "$payload/Corvane.exe"'
for file in Default.lng 0411.lng en/Readme.rtf ja/License.rtf en/Corvane.chm; do
  check "$file is packed as it is" 'cmp -s "$staged/$file" "$payload/$file"'
done
python3 "$here/release_check.py" checksum --time "$SOURCE_DATE_EPOCH" "$build/Corvane_Setup.exe" \
  "$staged/Uninst.exe" || fail=1
# What the end-to-end installation installs and compares with.
mkdir -p "$work/installed"
cp -a "$build/Corvane_Setup.exe" "$staged" "$work/installed/"

# Refusals: each stops with its reason and takes the setup away.
refuses() { # NAME LOG-PATTERN COMMAND...
  local name=$1 pattern=$2
  shift 2
  cmake --build "$build" --target Corvane_Setup -j 2 >/dev/null 2>&1 # a setup to lose
  [ -f "$build/Corvane_Setup.exe" ] || { echo "FAIL: no setup before: $name"; fail=1; return; }
  "$@" >"$work/refusal.log" 2>&1
  local status=$?
  # CMake wraps its messages: read the log as one line.
  check "$name: refused" '[ $status -ne 0 ] && tr -s " \n" "  " <"$work/refusal.log" | grep -q "$pattern"'
  check "$name: no Corvane_Setup.exe is left" '[ ! -e "$build/Corvane_Setup.exe" ]'
}
# A changed password file configures anew, which tries it: the setup must go.
cp "$keys/password.txt" "$work/password.saved"
refuses "signing with a wrong password" "The password in CORVANE_SIGN_PASSWORD_FILE ($keys/password.txt) does not open" \
  sh -c 'printf "not the password\n" >"$1" && cmake --build "$2" --target Corvane_Setup -j 2' _ \
  "$keys/password.txt" "$build"
cp "$work/password.saved" "$keys/password.txt"

# Configures the tree anew with SETTINGS and builds the setup; LOG keeps what it said.
#   rebuild WHAT LOG SETTINGS...
rebuild() {
  local what=$1 log=$2
  shift 2
  if ! { cmake "$build" "$@" && cmake --build "$build" --target Corvane_Setup -j 2; } >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "FAIL: $what failed"
    fail=1
  fi
}

# An Uninst.exe of the publisher's own, and the programs unsigned: packed as given.
given="$work/given payload"
cp -r "$payload" "$given"
cp "$payload/Corvane.exe" "$given/Uninst.exe" # a program of the publisher's, not ours
rebuild "the build with the publisher's Uninst.exe" "$work/given.log" \
  -DCORVANE_PAYLOAD_DIR="$given" -DCORVANE_SIGN_PAYLOAD=OFF
check "a given Uninst.exe is packed as it is" 'cmp -s "$staged/Uninst.exe" "$given/Uninst.exe"'
check "and configure says so" 'grep -q "its own Uninst.exe packed as it is" "$work/given.log"'
check "CORVANE_SIGN_PAYLOAD=OFF warns that the setup carries unsigned programs, naming them" \
  'tr -s " \n" "  " <"$work/given.log" | grep -q "carries unsigned programs: Corvane.exe, Uninst.exe"'
check "without CORVANE_SIGN_PAYLOAD the publisher's Corvane.exe is packed as it is" \
  'cmp -s "$staged/Corvane.exe" "$given/Corvane.exe"'
{ cmake "$build" -DCORVANE_SIGN_PAYLOAD=ON && cmake --build "$build" --target Corvane_Setup -j 2; } \
  >"$work/toggle.log" 2>&1
check "CORVANE_SIGN_PAYLOAD turned on alone signs the staged copy" \
  'verifies "$staged/Corvane.exe" && ! verifies "$given/Corvane.exe"'

# A program the publisher signed is packed as given, the unsigned one beside it signed.
presigned="$work/presigned payload"
cp -r "$given" "$presigned"
# Signed at another time than the build's, so that signing it again would show.
rm "$presigned/Uninst.exe"
osslsigncode sign -pkcs12 "$keys/signer.p12" -readpass "$keys/password.txt" -h sha256 \
  -time 1600000000 -in "$given/Uninst.exe" -out "$presigned/Uninst.exe" >/dev/null 2>&1 ||
  { echo "FAIL: could not sign the publisher's Uninst.exe"; fail=1; }
rebuild "the build with a signed Uninst.exe" "$work/presigned.log" -DCORVANE_PAYLOAD_DIR="$presigned"
check "a signed program of the folder is packed as given, not signed again" \
  'cmp -s "$staged/Uninst.exe" "$presigned/Uninst.exe"'
check "configure says so" 'grep -q "Uninst.exe is signed already and packed as given" "$work/presigned.log"'
check "the unsigned Corvane.exe beside it is signed in its copy" 'verifies "$staged/Corvane.exe"'
check "no warning of unsigned programs then" '! grep -q "unsigned programs" "$work/presigned.log"'

missing="$work/missing payload"
cp -r "$given" "$missing"
rm "$missing/Default.lng"
refuses "a payload file missing at configure" "CORVANE_PAYLOAD_DIR lacks Default.lng" \
  cmake "$build" -DCORVANE_PAYLOAD_DIR="$missing"
cmake "$build" -DCORVANE_PAYLOAD_DIR="$given" >/dev/null 2>&1
refuses "another SOURCE_DATE_EPOCH at build time" "configure again" \
  env SOURCE_DATE_EPOCH=1700000001 cmake --build "$build" --target Corvane_Setup -j 2

# Clearing the certificate turns payload signing off with it (still ON in the cache).
rebuild "clearing the certificate" "$work/unsigned.log" -DCORVANE_SIGN_PKCS12=
check "with the certificate cleared the setup is built unsigned" \
  '[ -f "$build/Corvane_Setup.exe" ] && ! verifies "$build/Corvane_Setup.exe"'
check "and the publisher's Corvane.exe is packed as it is" 'cmp -s "$staged/Corvane.exe" "$given/Corvane.exe"'
check "without a word of unsigned programs" '! grep -q "unsigned programs" "$work/unsigned.log"'
exit $fail
