#!/usr/bin/env bash
# The product's identity comes from one table (cmake/Identity.cmake): a default build
# carries its values, and a publisher's versions and help address given at configure
# reach the setup's and the uninstaller's version blocks and manifests, the display
# version, the install folder and the uninstall key the code writes, and the
# signature's description and URL; no trace of the table's default remains. Values
# that cannot name a folder or a version are refused at configure.
#   identity.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
sources=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
fresh_work
identity() { python3 "$here/payload_check.py" identity "$@" >>"$work/identity.log"; }
table() { sed -n "s/^set(CORVANE_IDENTITY_$1 \"\\(.*\\)\")\$/\\1/p" "$sources/cmake/Identity.cmake"; }
maker=$(table MAKER) product=$(table PRODUCT_ID) tag=$(table VERSION_TAG)
version=$(table FILE_VERSION) assembly=$(table ASSEMBLY_VERSION) url=$(table HELP_URL)
check "the table names every value" '[ -n "$maker" ] && [ -n "$product" ] && [ -n "$tag" ] &&
  [ -n "$version" ] && [ -n "$assembly" ] && [ -n "$url" ]'

# The defaults, straight from the table.
default="$work/default"
build_setup "$default" "$work/default.log" || exit 1
for program in Corvane_Setup.exe payload-input/Uninst.exe; do
  check "default $program: the table's version block and manifest" \
    'identity "$default/$program" --version "$version" --assembly "$assembly" --value "CompanyName=$maker" --value "ProductName=$product"'
done
check "default setup: the table's install folder, uninstall key and help address" \
  'identity "$default/Corvane_Setup.exe" --text "$product$tag" --text "${maker}_$product$tag" --text "$url"'
check "identity.env holds the tree's values" \
  '(source "$default/identity.env" && [ "$CORVANE_VERSION_TAG" = "$tag" ] &&
    [ "$CORVANE_UNINSTALL_KEY" = "${maker}_$product$tag" ] && [ "$CORVANE_FILE_VERSION" = "$version" ] &&
    [ "$CORVANE_UNINSTALL_ENTRY" = "$CORVANE_UNINSTALL_LIST\\${maker}_$product$tag" ])'

# A publisher's next version, signed.
keys="$work/keys"
make_test_ca "$keys" || exit 1
next=(-DCORVANE_VERSION_TAG=Ver.2.5.0 -DCORVANE_FILE_VERSION=2.5.0.7 -DCORVANE_ASSEMBLY_VERSION=2.5.0.0
      -DCORVANE_HELP_URL=https://help.tolva.example/corvane/)
build="$work/next"
build_setup "$build" "$work/next.log" "${next[@]}" -DCORVANE_SIGN_PKCS12="$keys/signer.p12" \
  -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt" || exit 1
for program in Corvane_Setup.exe payload-input/Uninst.exe; do
  check "$program: version block 2.5.0.7 and manifest 2.5.0.0" \
    'identity "$build/$program" --version 2.5.0.7 --assembly 2.5.0.0'
  check "$program: nothing of $tag is left" \
    'identity "$build/$program" --absent "$tag" --absent "$version" --absent "$url"'
done
# The entry the setup writes is where the scripts look for it (identity.env's list).
list=$(source "$build/identity.env" && echo "${CORVANE_UNINSTALL_LIST#HKLM\\}")
check "the setup's display version, install folder, uninstall key and help address carry it" \
  '[ -n "$list" ] && identity "$build/Corvane_Setup.exe" --text "Ver.2.5.0" --text "${product}Ver.2.5.0" \
     --text "$list\\${maker}_${product}Ver.2.5.0" \
     --text "https://help.tolva.example/corvane/"'
check "the sample product's window shows it" \
  'identity "$build/payload-input/Corvane.exe" --text "$product Ver.2.5.0" --absent "$tag"'
osslsigncode verify -CAfile "$keys/ca.pem" -in "$build/Corvane_Setup.exe" >"$work/verify.log" 2>&1
check "the signature's description and URL carry it" \
  'grep -q "Text description: $product Ver.2.5.0" "$work/verify.log" &&
   grep -q "URL description: https://help.tolva.example/corvane/" "$work/verify.log"'

# Refusals at configure: the setting's name in the message, and no setup left.
refusals=(
  "CORVANE_VERSION_TAG=Ver 2.5"
  "CORVANE_VERSION_TAG=Ver.2.5."
  'CORVANE_VERSION_TAG=Ver\2'
  "CORVANE_VERSION_TAG="
  "CORVANE_VERSION_TAG=Ver.2.5.0-with-a-tag-too-long-for-titles"
  "CORVANE_FILE_VERSION=2.5.0"
  "CORVANE_FILE_VERSION=2.5.0.70000"
  "CORVANE_ASSEMBLY_VERSION=2.5.0.x"
  'CORVANE_HELP_URL=https://help.tolva.example/"quoted"'
  "CORVANE_HELP_URL=ftp://help.tolva.example/"
)
for setting in "${refusals[@]}"; do
  { cmake "$build" "${next[@]}" && cmake --build "$build" --target Corvane_Setup -j 2; } >/dev/null 2>&1 # one to lose
  [ -f "$build/Corvane_Setup.exe" ] || { echo "FAIL: no setup before: $setting"; fail=1; }
  cmake "$build" "${next[@]}" "-D$setting" >"$work/refusal.log" 2>&1
  status=$?
  check "$setting: refused, naming the setting" \
    '[ $status -ne 0 ] && grep -qF "${setting%%=*}=" "$work/refusal.log"'
  check "$setting: no Corvane_Setup.exe is left" '[ ! -e "$build/Corvane_Setup.exe" ]'
done
[ $fail -eq 0 ] || cat "$work/identity.log"
exit $fail
