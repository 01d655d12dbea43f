#!/usr/bin/env bash
# A signed build with a throwaway certificate authority: the setup and the two
# programs it carries verify against that root, with the product's description and
# URL and the release time as signing time; one changed payload byte breaks the
# setup's signature; the password is in no file of the build tree. The signed
# build stays in WORK-FOLDER/build for the end-to-end installation of it.
#   signing.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
sources=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
export SOURCE_DATE_EPOCH=1700000000
signing_time="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M:%S %Y') GMT"

rm -rf "$work"
keys="$work/keys"
mkdir -p "$keys"
cd "$keys" || exit 1
# A root and a code-signing certificate, both valid from 2000 on, so that any
# release time checks out.
cat >ca.cnf <<'CONF'
[ca]
default_ca = authority
[authority]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[codesign]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF
: >index.txt
echo 01 >serial
password=$(openssl rand -hex 24)
printf '%s\n' "$password" >password.txt
chmod 600 password.txt
dates=(-startdate 20000101000000Z -enddate 20500101000000Z)
if ! { openssl req -new -newkey rsa:2048 -nodes -keyout ca.key -out ca.csr -subj "/CN=Throwaway Test Root" &&
       openssl ca -batch -selfsign -config ca.cnf -keyfile ca.key -in ca.csr -out ca.pem \
         -extensions root "${dates[@]}" -notext &&
       openssl req -new -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=TOLVA Test Signer" &&
       openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr -out signer.pem \
         -extensions codesign "${dates[@]}" -notext &&
       openssl pkcs12 -export -out signer.p12 -inkey signer.key -in signer.pem -passout file:password.txt; \
     } >openssl.log 2>&1; then
  cat openssl.log
  echo "FAIL: openssl could not make the certificates"
  exit 1
fi

build="$work/build"
build_setup "$build" "$work/build.log" -DCORVANE_SIGN_PKCS12="$keys/signer.p12" \
  -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt" || exit 1

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
for program in "${programs[@]}"; do
  report=$(osslsigncode verify -CAfile "$keys/ca.pem" -in "$build/$program" 2>&1)
  status=$?
  check "$program: the signature verifies against the test root" '[ $status -eq 0 ] && grep -q "^Signature verification: ok" <<<"$report"'
  check "$program: SHA-256" 'grep -q "^Message digest algorithm *: SHA256" <<<"$report"'
  check "$program: description \"Corvane Ver.1.0.0\"" 'grep -q "Text description: Corvane Ver.1.0.0$" <<<"$report"'
  check "$program: the publisher's URL" 'grep -q "URL description: https://www.tolva.example/$" <<<"$report"'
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
