#!/usr/bin/env bash
# scripts/release.sh in a clean clone of these sources (committed there, so the
# script's own clean-tree rule holds), checked from the outside:
#   sample   the sample release: dist/ holds the setup, the source archive, the build
#            record, the SPDX bill of materials and SHA256SUMS; the sums verify; the
#            record names the commit, its time and the compiler version line; the bill
#            names every payload file with its hash; a plain build of the source archive
#            gives the same setup. Then the refusals: a work tree with changes, and a
#            time stamp put into the second build, which stops the release, names the
#            files that differ and leaves no dist/; a time-stamp server and a release time
#            other than SOURCE_DATE_EPOCH are refused.
#   signed   a publisher tree (cmake --preset publisher, a payload folder of its own,
#            a throwaway CA): the release takes its settings, the setup and every
#            program it carries verify against the CA, and the archive rebuilds it.
#   release.sh sample|signed SOURCE-FOLDER WORK-FOLDER [SAMPLE-PAYLOAD-INPUT]
set -uo pipefail
mode=$1 sources=$2 work=$3 sample=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
unset SOURCE_DATE_EPOCH CORVANE_RELEASE_SECOND_TREE_HOOK

rm -rf "$work"
mkdir -p "$work"
clone="$work/clone"
copy_sources "$clone"
commit_time=1710000000
(cd "$clone" && git init -q && git add -A &&
  GIT_AUTHOR_DATE="@$commit_time +0000" GIT_COMMITTER_DATE="@$commit_time +0000" \
    git -c user.name=Release -c user.email=release@corvane.invalid commit -qm "release test") ||
  { echo "FAIL: could not commit the sources in $clone"; exit 1; }
commit=$(git -C "$clone" rev-parse HEAD)

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
json() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$@"; }

publisher=()
if [ "$mode" = signed ]; then
  keys="$work/keys"
  make_test_ca "$keys" || exit 1
  payload="$work/publisher payload"
  make_publisher_payload "$sample" "$payload"
  # The publisher's tree, configured as the README says; the release reads its settings.
  publisher=(-DCORVANE_PAYLOAD_DIR="$payload" -DCORVANE_SIGN_PKCS12="$keys/signer.p12"
             -DCORVANE_SIGN_PASSWORD_FILE="$keys/password.txt" -DCORVANE_SIGN_PAYLOAD=ON)
  if ! (cd "$clone" && cmake --preset publisher "${publisher[@]}" -DCORVANE_BUILD_TESTS=OFF) \
       >"$work/configure.log" 2>&1; then
    tail -n 30 "$work/configure.log"
    echo "FAIL: the publisher tree does not configure"
    exit 1
  fi
fi

dist="$clone/dist"
output=$(cd "$clone" && bash scripts/release.sh --jobs 2 2>&1)
status=$?
echo "$output"
echo "---"
check "the release succeeds" '[ $status -eq 0 ]'
[ $status -eq 0 ] || exit 1

archive="corvane-${commit:0:12}-source.tar.gz"
kinds="Corvane_Setup.exe Corvane_Setup.spdx.json SHA256SUMS buildinfo.json $archive"
check "dist/ holds the five files" '[ "$(ls "$dist" | sort | tr "\n" " ")" = "$(tr " " "\n" <<<"$kinds" | sort | tr "\n" " ")" ]'
check "SHA256SUMS verifies" '(cd "$dist" && sha256sum --quiet -c SHA256SUMS)'
check "SHA256SUMS lists every other file of dist/" \
  '[ "$(cut -c67- "$dist/SHA256SUMS" | sort | tr "\n" " ")" = "$(ls "$dist" | grep -vx SHA256SUMS | sort | tr "\n" " ")" ]'

# The build record.
info="$dist/buildinfo.json"
check "the record names the commit" '[ "$(json "$info" "d[\"commit\"]")" = "$commit" ]'
check "and its time as SOURCE_DATE_EPOCH" '[ "$(json "$info" "d[\"source_date_epoch\"]")" = "$commit_time" ]'
check "and the compiler version line as i686-w64-mingw32-gcc --version prints it" \
  '[ "$(json "$info" "d[\"compiler_version\"]")" = "$(i686-w64-mingw32-gcc --version | head -n1)" ]'
check "and the Debian release" '[ "$(json "$info" "d[\"host\"][\"debian_version\"]")" = "$(cat /etc/debian_version)" ]'
for package in mingw-w64-i686-dev binutils-mingw-w64-i686 cmake osslsigncode; do
  check "and $package's installed version" \
    '[ "$(json "$info" "d[\"packages\"][\"$package\"]")" = "$(dpkg-query -W -f="\${Version}" $package)" ]'
done
cxx=$(json "$info" 'd["compilers"]["CMAKE_CXX_COMPILER"]["package"]')
check "and the C++ compiler's package ($cxx) with its version" \
  '[ -n "$cxx" ] && [ "$(json "$info" "d[\"packages\"][\"$cxx\"]")" = "$(dpkg-query -W -f="\${Version}" "$cxx")" ]'
check "and the LZMA SDK's version" '[ "$(json "$info" "d[\"lzma_sdk\"][\"version\"] or \"\"")" != "" ]'

# The source archive carries the time; a plain build of it is the released setup.
tar -xzf "$dist/$archive" -C "$work"
unpacked="$work/corvane-${commit:0:12}"
check "the archive holds the commit's sources" '[ -f "$unpacked/CMakeLists.txt" ] && [ ! -e "$unpacked/.git" ]'
check "and the file SOURCE_DATE_EPOCH with the commit's time" '[ "$(cat "$unpacked/SOURCE_DATE_EPOCH")" = "$commit_time" ]'
sources=$unpacked
build_setup "$work/from-archive" "$work/from-archive.log" "${publisher[@]}" || exit 1
rebuilt="$work/from-archive"
check "a build of the source archive gives the released setup" 'cmp -s "$rebuilt/Corvane_Setup.exe" "$dist/Corvane_Setup.exe"'
python3 "$here/release_check.py" checksum --time "$commit_time" "$dist/Corvane_Setup.exe" || fail=1

# The bill of materials: SPDX 2.3, the setup and every payload file with its hash.
sbom="$dist/Corvane_Setup.spdx.json"
check "the bill of materials has SPDX 2.3's structure" 'python3 "$clone/scripts/release-record.py" check-sbom "$sbom"'
# The structure check rejects what SPDX 2.3 does not allow.
python3 - "$sbom" "$work/broken.spdx.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["files"][0]["checksums"] = [c for c in d["files"][0]["checksums"] if c["algorithm"] != "SHA1"]
d["relationships"].append({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                           "relatedSpdxElement": "SPDXRef-Nowhere"})
json.dump(d, open(sys.argv[2], "w"))
PY
report=$(python3 "$clone/scripts/release-record.py" check-sbom "$work/broken.spdx.json" 2>&1)
status=$?
check "a file without SHA-1 and a relationship to nothing are rejected" \
  '[ $status -ne 0 ] && grep -q "no SHA1 checksum" <<<"$report" && grep -q "SPDXRef-Nowhere" <<<"$report"'
if command -v pyspdxtools >/dev/null 2>&1; then
  check "and SPDX's validator accepts it" 'pyspdxtools -i "$sbom" >/dev/null'
fi
listed=$(json "$sbom" '"\n".join(sorted(f["fileName"][2:] + " " + c["checksumValue"] for f in d["files"] for c in f["checksums"] if c["algorithm"] == "SHA256"))')
packed=$(cd "$rebuilt/payload-input" && find . -type f -printf '%P\n' | sort | while read -r f; do echo "$f $(sha256sum <"$f" | cut -c1-64)"; done)
check "it names every payload file with its SHA-256" '[ -n "$packed" ] && [ "$listed" = "$packed" ]'
[ "$listed" = "$packed" ] || diff <(echo "$listed") <(echo "$packed")
check "and the setup with its SHA-256" \
  '[ "$(json "$sbom" "[c[\"checksumValue\"] for p in d[\"packages\"] if p[\"name\"] == \"Corvane_Setup.exe\" for c in p[\"checksums\"]][0]")" = "$(sha256sum <"$dist/Corvane_Setup.exe" | cut -c1-64)" ]'
# How the setup is related to the package whose name starts with NAME.
relation() {
  python3 - "$sbom" "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
ids = [p["SPDXID"] for p in d["packages"] if p["name"].startswith(sys.argv[2])]
print(" ".join(r["relationshipType"] for r in d["relationships"] if r["relatedSpdxElement"] in ids))
PY
}
for part in "LZMA SDK decoder" "MinGW-w64 runtime" "libgcc" "libstdc++"; do
  check "and $part as statically linked into it" '[ "$(relation "$part")" = STATIC_LINK ]'
done
check "libstdc++ under the GCC runtime exception" \
  'grep -q "\"licenseDeclared\": \"GPL-3.0-or-later WITH GCC-exception-3.1\"" "$sbom"'

if [ "$mode" = signed ]; then
  verifies() { osslsigncode verify -CAfile "$keys/ca.pem" -in "$1" 2>&1 | grep -q "^Signature verification: ok"; }
  check "the record says the setup is signed" '[ "$(json "$info" "d[\"signed\"]")" = True ]'
  check "the released setup verifies against the CA" 'verifies "$dist/Corvane_Setup.exe"'
  for program in Corvane.exe Uninst.exe; do
    check "the $program it carries verifies too" 'verifies "$rebuilt/payload-input/$program"'
  done
  check "the password is in no file of dist/" '! grep -r -q -a -F -e "$(cat "$keys/password.txt")" "$dist"'
  exit $fail
fi

# Refusals. Settings a release cannot take (NAME | setting | what it says):
refused_settings=(
  "a time-stamp server|-DCORVANE_SIGN_TIMESTAMP_URL=http://timestamp.example/|counter-signature differs at every build"
  "a release time of its own|-DCORVANE_RELEASE_TIME=1600000000|the release time is SOURCE_DATE_EPOCH"
)
for entry in "${refused_settings[@]}"; do
  IFS='|' read -r name setting text <<<"$entry"
  output=$(cd "$clone" && bash scripts/release.sh --jobs 2 "$setting" 2>&1)
  status=$?
  check "$name ($setting): refused" '[ $status -ne 0 ] && tr -s " \n" "  " <<<"$output" | grep -qF "$text"'
done
# A folder for the release that holds other files than a release's:
mkdir -p "$work/other"
echo "a publisher's notes" >"$work/other/notes.txt"
output=$(cd "$clone" && bash scripts/release.sh --dist "$work/other" 2>&1)
status=$?
check "a --dist folder with other files: refused, and they stay" \
  '[ $status -ne 0 ] && grep -q "holds notes.txt, which is not a file of a release" <<<"$output" && [ -f "$work/other/notes.txt" ]'
# A change in the work tree that is not committed:
echo "// not committed" >>"$clone/src/common/Constants.h"
output=$(cd "$clone" && bash scripts/release.sh --jobs 2 2>&1)
status=$?
check "a work tree with changes: refused" '[ $status -ne 0 ] && grep -q "commit them first" <<<"$output"'
check "and no dist/ is left" '[ ! -e "$dist" ]'
git -C "$clone" checkout -q -- src/common/Constants.h

# A time stamp in one of the two builds: the last release's dist/ is gone too.
mkdir -p "$dist" && cp "$rebuilt/Corvane_Setup.exe" "$dist/"
output=$(cd "$clone" && CORVANE_RELEASE_SECOND_TREE_HOOK='date +%s%N >>payload/en/Readme.rtf' \
  bash scripts/release.sh --jobs 2 2>&1)
status=$?
echo "$output"
check "a time stamp in the second build stops the release" '[ $status -ne 0 ] && grep -q "the two builds of .* differ; not released" <<<"$output"'
check "it names the setup and the changed file as different" \
  'grep -qx "  Corvane_Setup.exe" <<<"$output" && grep -qx "  payload-input/en/Readme.rtf" <<<"$output"'
check "and names no file that is the same" '! grep -q "^  payload-input/Corvane.exe" <<<"$output"'
check "and leaves no dist/" '[ ! -e "$dist" ]'
exit $fail
