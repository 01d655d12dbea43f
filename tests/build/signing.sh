#!/usr/bin/env bash
# A signed build with a throwaway certificate authority: the setup and the two
# programs it carries verify against that root, with the product's description and
# URL and the release time as signing time; one changed payload byte breaks the
# setup's signature; the password is in no file of the build tree. The signed
# build stays in WORK-FOLDER/build for the end-to-end installation of it.
#   signing.sh SOURCE-FOLDER WORK-FOLDER [cmake settings...]
set -uo pipefail
sources=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
fresh_work
signing_time="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M:%S %Y') GMT"
keys="$work/keys"
make_test_ca "$keys" || exit 1
password=$(cat "$keys/password.txt")

build="$work/build"
build_setup "$build" "$work/build.log" "$@" -DCORVANE_SIGN_PKCS12="$keys/signer.p12" \
  -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt" || exit 1
source "$build/identity.env"

for program in "${programs[@]}"; do
  report=$(osslsigncode verify -CAfile "$keys/ca.pem" -in "$build/$program" 2>&1)
  status=$?
  check "$program: the signature verifies against the test root" '[ $status -eq 0 ] && grep -q "^Signature verification: ok" <<<"$report"'
  check "$program: SHA-256" 'grep -q "^Message digest algorithm *: SHA256" <<<"$report"'
  check "$program: description \"$CORVANE_PRODUCT_ID $CORVANE_VERSION_TAG\"" \
    'grep -qF "Text description: $CORVANE_PRODUCT_ID $CORVANE_VERSION_TAG" <<<"$report"'
  check "$program: the publisher's URL" 'grep -qF "URL description: $CORVANE_HELP_URL" <<<"$report"'
  check "$program: signed at the release time ($signing_time)" 'grep -q "Signing time: $signing_time" <<<"$report"'
  check "$program: signed by the test signer" 'grep -q "Subject: /CN=TOLVA Test Signer" <<<"$report"'
done
python3 "$here/release_check.py" checksum --time "$SOURCE_DATE_EPOCH" "${programs[@]/#/$build/}" || fail=1

python3 "$here/release_check.py" flip-payload-byte "$build/Corvane_Setup.exe" "$work/changed.exe"
report=$(osslsigncode verify -CAfile "$keys/ca.pem" -in "$work/changed.exe" 2>&1)
status=$?
check "a setup with one payload byte changed fails verification" '[ $status -ne 0 ] && ! grep -q "^Signature verification: ok" <<<"$report"'

hits=$(grep -r -l -a -F -e "$password" "$build" "$work/build.log")
check "the password is in no file of the build tree nor in the build's output" '[ -z "$hits" ]'
[ -z "$hits" ] || echo "$hits"
exit $fail
