#!/usr/bin/env bash
# The ways to the signing key other than a plain PKCS#12 build, and what configure
# refuses or warns about:
#   - the settings refused at configure (a wrong password, naming its file; a signing
#     time before the certificate's validity; two keys at once; a PKCS#11 key without
#     its certificate or with a PIN in its URI), and a password file others may read;
#   - a publisher's own signing command (as for a cloud signing service): it is given
#     each program the setup carries and the setup itself, the signatures verify with
#     the product's description; a command that ends well without signing stops the
#     build, with no setup left.
# (A key on a PKCS#11 token signs the release in build_release_signed.)
#   signing-keys.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
sources=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
fresh_work
keys="$work/keys"
make_test_ca "$keys" || exit 1

# Settings and what configure says of them: NAME | expected exit (0 or 1) | text | settings...
(umask 077 && echo "not the password" >"$keys/wrong.txt")
cp "$keys/password.txt" "$keys/shared.txt" && chmod 644 "$keys/shared.txt"
p12=(-DCORVANE_SIGN_PKCS12="$keys/signer.p12" -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt")
token=(-DCORVANE_SIGN_PKCS11_MODULE=/bin/sh "-DCORVANE_SIGN_PKCS11_KEY=pkcs11:token=t;object=k"
       -DCORVANE_SIGN_CERT="$keys/signer.pem" -DCORVANE_SIGN_PIN_FILE="$keys/password.txt")
cases=0
configure() { cmake -S "$sources" -B "$work/configure-$cases" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" "$@"; }
run_case() { # NAME STATUS TEXT EPOCH SETTINGS...
  local name=$1 want=$2 text=$3 epoch=$4
  shift 4
  cases=$((cases + 1))
  output=$(SOURCE_DATE_EPOCH=$epoch configure "$@" -DCORVANE_BUILD_TESTS=OFF 2>&1)
  status=$?
  check "$name: exit $want, says \"$text\"" \
    '[ $(( status != 0 )) -eq $want ] && tr -s " \n" "  " <<<"$output" | grep -qF -- "$text"'
}
run_case "a wrong password, named with its file" 1 \
  "The password in CORVANE_SIGN_PASSWORD_FILE ($keys/wrong.txt) does not open CORVANE_SIGN_PKCS12 ($keys/signer.p12)" \
  1700000000 -DCORVANE_SIGN_PKCS12="$keys/signer.p12" -DCORVANE_SIGN_PASSWORD_FILE="$keys/wrong.txt"
run_case "a password file others may read: a warning" 0 \
  "CORVANE_SIGN_PASSWORD_FILE ($keys/shared.txt) may be read by other users (mode 644)" \
  1700000000 -DCORVANE_SIGN_PKCS12="$keys/signer.p12" -DCORVANE_SIGN_PASSWORD_FILE="$keys/shared.txt"
run_case "a password file only its owner reads: no warning" 0 "Signing as" 1700000000 "${p12[@]}"
check "  (and no warning about it)" '! grep -q "may be read by other users" <<<"$output"'
run_case "a signing time before the certificate's validity (1998, it starts in 2000)" 1 \
  "lies before the certificate's validity (from Jan 1 00:00:00 2000 GMT)" 900000000 "${p12[@]}"
run_case "a signing time after it (2051)" 1 "lies after the certificate's validity" 2556144000 "${p12[@]}"
run_case "two keys at once" 1 "Signing takes one key, but CORVANE_SIGN_PKCS12, CORVANE_SIGN_COMMAND are all set" \
  1700000000 "${p12[@]}" -DCORVANE_SIGN_COMMAND=true
run_case "a PKCS#11 key without its certificate" 1 "needs CORVANE_SIGN_CERT to name an existing file" \
  1700000000 "${token[@]}" -DCORVANE_SIGN_CERT=
run_case "a PIN in the key's URI" 1 "CORVANE_SIGN_PKCS11_KEY holds a PIN" \
  1700000000 "${token[@]}" "-DCORVANE_SIGN_PKCS11_KEY=pkcs11:token=t;object=k?pin-value=1234"
run_case "a signing command that is no program" 1 "CORVANE_SIGN_COMMAND runs no-such-signer, which is not a program here" \
  1700000000 "-DCORVANE_SIGN_COMMAND=no-such-signer --fast"

# The publisher's signing command: here osslsigncode with the PKCS#12 key stands in for
# a cloud service's client; it logs the files it was given.
cat >"$work/cloud-sign.sh" <<'SH'
#!/bin/sh
# cloud-sign.sh LOG P12 PASSWORD-FILE FILE: signs FILE in place
set -e
osslsigncode sign -pkcs12 "$2" -readpass "$3" -h sha256 -n "$CORVANE_SIGN_DESCRIPTION" \
  -i "$CORVANE_SIGN_URL" -time "$CORVANE_SIGN_TIME" -in "$4" -out "$4.cloud" >/dev/null
mv "$4.cloud" "$4"
basename "$4" >>"$1"
SH
chmod +x "$work/cloud-sign.sh"
log="$work/cloud-sign.log"
build="$work/command"
build_setup "$build" "$work/command.log" -DCORVANE_SIGN_CERT="$keys/signer.pem" \
  "-DCORVANE_SIGN_COMMAND=$work/cloud-sign.sh $log $keys/signer.p12 $keys/password.txt" || exit 1
source "$build/identity.env"
check "the command was given the two programs and the setup, once each" \
  '[ "$(sort "$log" | tr "\n" " ")" = "Corvane.exe Corvane_Setup.exe Uninst.exe " ]'
for program in "${programs[@]}"; do
  report=$(osslsigncode verify -CAfile "$keys/ca.pem" -in "$build/$program" 2>&1)
  check "$program: its signature verifies, with the product's description" \
    'grep -q "^Signature verification: ok" <<<"$report" && grep -qF "Text description: $CORVANE_PRODUCT_ID $CORVANE_VERSION_TAG" <<<"$report"'
done
python3 "$here/release_check.py" checksum --time "$SOURCE_DATE_EPOCH" "${programs[@]/#/$build/}" || fail=1
check "the certificate's fingerprint is known to the build" \
  '[ "$(sed -n "s/^CORVANE_SIGN_CERT_SHA256:INTERNAL=//p" "$build/CMakeCache.txt")" = "$(openssl x509 -in "$keys/signer.pem" -noout -fingerprint -sha256 | sed "s/.*=//; s/://g" | tr A-F a-f)" ]'

# A command that ends well but signs nothing.
broken="$work/unsigned"
output=$({ cmake -S "$sources" -B "$broken" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" \
             -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_SIGN_COMMAND=true &&
           cmake --build "$broken" --target Corvane_Setup -j 2; } 2>&1)
status=$?
check "a command that signs nothing stops the build, and says so" \
  '[ $status -ne 0 ] && tr -s " \n" "  " <<<"$output" | grep -q "The signing command (true) ended well but left .* unsigned"'
check "and leaves no setup" '[ ! -e "$broken/Corvane_Setup.exe" ]'
exit $fail
