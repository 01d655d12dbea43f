#!/usr/bin/env bash
# scripts/release.sh in a clean clone of these sources (committed there, so the
# script's own clean-tree rule holds), checked from the outside:
#   sample   the sample release: dist/ holds the setup, the unsigned setup's hash, the
#            source archive, the build record, the SPDX and CycloneDX bills of
#            materials and SHA256SUMS; the sums verify; the record names the commit,
#            its time and the compiler version line, and no local path; the bills name
#            every payload file with its hash and pass their checks, which reject broken
#            ones; a plain build of the source archive gives the same setup. Then the
#            refusals, each of which keeps the last good dist/ as it was: a work tree
#            with a changed or an untracked file, a SOURCE_DATE_EPOCH of the shell that
#            is not the commit's time, a release time setting, a time stamp put into the
#            second build (the files that differ are named).
#   signed   a publisher tree (cmake --preset publisher, a payload folder of its own, a
#            throwaway CA, the key on a SoftHSM2 token, a time-stamp server on the
#            loopback interface): the release takes its settings, the setup and every
#            program it carries verify against the CA, also at a time after the
#            certificate expired; a build of the archive without the key gives the
#            recorded unsigned hash.
#   release.sh sample|signed SOURCE-FOLDER WORK-FOLDER [SAMPLE-PAYLOAD-INPUT]
set -uo pipefail
mode=$1 sources=$2 work=$3 sample=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release-lib.sh"
unset SOURCE_DATE_EPOCH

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

json() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$@"; }
tsa_pid=""
trap '[ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null' EXIT

publisher=()
if [ "$mode" = signed ]; then
  keys="$work/keys"
  make_test_ca "$keys" && make_test_tsa "$keys" && make_test_token "$keys" && start_test_tsa "$keys" || exit 1
  payload="$work/publisher payload"
  make_publisher_payload "$sample" "$payload"
  # The publisher's tree, configured as docs/signing.md says; the release reads its settings.
  publisher=(-DCORVANE_PAYLOAD_DIR="$payload" -DCORVANE_SIGN_PAYLOAD=ON)
  signing=(-DCORVANE_SIGN_PKCS11_MODULE="$token_module" "-DCORVANE_SIGN_PKCS11_KEY=$token_key"
           -DCORVANE_SIGN_CERT="$keys/signer.pem" -DCORVANE_SIGN_PIN_FILE="$keys/pin.txt"
           -DCORVANE_SIGN_TIMESTAMP_URL="$tsa_url")
  if ! (cd "$clone" && cmake --preset publisher "${publisher[@]}" "${signing[@]}" -DCORVANE_BUILD_TESTS=OFF) \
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
kinds="Corvane_Setup.exe Corvane_Setup.unsigned.sha256 Corvane_Setup.spdx.json Corvane_Setup.cdx.json SHA256SUMS buildinfo.json $archive"
check "dist/ holds the seven files" '[ "$(ls "$dist" | sort | tr "\n" " ")" = "$(tr " " "\n" <<<"$kinds" | sort | tr "\n" " ")" ]'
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
check "and no path of this machine's work folders (the clone, the keys, the payload)" '! grep -qF "$work" "$info"'
check "and the unsigned setup's hash, as Corvane_Setup.unsigned.sha256 has it" \
  '[ "$(json "$info" "d[\"unsigned_setup_sha256\"]")  Corvane_Setup.exe" = "$(cat "$dist/Corvane_Setup.unsigned.sha256")" ]'

# The source archive carries the time; a build of it without the key gives the
# recorded unsigned setup.
tar -xzf "$dist/$archive" -C "$work"
unpacked="$work/corvane-${commit:0:12}"
check "the archive holds the commit's sources" '[ -f "$unpacked/CMakeLists.txt" ] && [ ! -e "$unpacked/.git" ]'
check "and the file SOURCE_DATE_EPOCH with the commit's time" '[ "$(cat "$unpacked/SOURCE_DATE_EPOCH")" = "$commit_time" ]'
sources=$unpacked
build_setup "$work/from-archive" "$work/from-archive.log" "${publisher[@]}" || exit 1
rebuilt="$work/from-archive"
check "a build of the source archive without the key gives the recorded unsigned setup" \
  '(cd "$rebuilt" && sha256sum --quiet -c "$dist/Corvane_Setup.unsigned.sha256")'
python3 "$here/release_check.py" checksum --time "$commit_time" "$dist/Corvane_Setup.exe" || fail=1

# The programs the released setup carries, read back from it.
packed="$work/packed"
PYTHONDONTWRITEBYTECODE=1 python3 - "$here" "$dist/Corvane_Setup.exe" "$packed" <<'PY'
import lzma, os, sys
sys.path.insert(0, sys.argv[1])
from payload_check import ITEMS, modules
for key, data in modules(open(sys.argv[2], "rb").read()).items():
    if key in ITEMS:
        path = os.path.join(sys.argv[3], ITEMS[key])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").write(lzma.decompress(data, format=lzma.FORMAT_ALONE))
PY

# The bills of materials: the setup and every payload file with its hash.
sbom="$dist/Corvane_Setup.spdx.json"
cdx="$dist/Corvane_Setup.cdx.json"
check "the SPDX document keeps SPDX 2.3's rules" 'python3 "$clone/scripts/release-record.py" check-sbom "$sbom"'
check "the CycloneDX document validates against the CycloneDX 1.6 schema" 'node "$clone/scripts/release-check-bom.js" "$cdx"'
check "the setup package's files are analysed, with their verification code, and its version is the tag" \
  '[ "$(json "$sbom" "[(p[\"filesAnalyzed\"], len(p[\"hasFiles\"]), p[\"versionInfo\"]) for p in d[\"packages\"] if p[\"name\"] == \"Corvane_Setup.exe\"][0]")" = "(True, 10, '"'"'Ver.1.0.0'"'"')" ]'
# Each check rejects a broken document: BROKEN-NAME | checker | what it must say | the change (Python on d)
broken_cases=(
  "SPDX: a package whose files are not analysed that contains files|spdx|filesAnalyzed is false, but it contains 10 files|d['packages'][0]['filesAnalyzed'] = False; del d['packages'][0]['packageVerificationCode']"
  "SPDX: a wrong verification code|spdx|packageVerificationCode '0000', its files give|d['packages'][0]['packageVerificationCode']['packageVerificationCodeValue'] = '0000'"
  "SPDX: a file without SHA-1 and a relationship to nothing|spdx|SPDXRef-Nowhere|d['files'][0]['checksums'] = d['files'][0]['checksums'][1:]; d['relationships'].append({'spdxElementId': 'SPDXRef-DOCUMENT', 'relationshipType': 'DESCRIBES', 'relatedSpdxElement': 'SPDXRef-Nowhere'})"
  "CycloneDX: a hash that is no hash|cdx|/components/5/hashes/0/content must match pattern|d['components'][5]['hashes'][0]['content'] = 'zz'"
  "CycloneDX: a component without a name|cdx|must have required property 'name'|del d['components'][0]['name']"
)
for entry in "${broken_cases[@]}"; do
  IFS='|' read -r name kind text change <<<"$entry"
  source_file=$sbom
  [ "$kind" = cdx ] && source_file=$cdx
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); exec(sys.argv[3]); json.dump(d, open(sys.argv[2], "w"))' \
    "$source_file" "$work/broken.json" "$change"
  if [ "$kind" = cdx ]; then
    report=$(node "$clone/scripts/release-check-bom.js" "$work/broken.json" 2>&1)
  else
    report=$(python3 "$clone/scripts/release-record.py" check-sbom "$work/broken.json" 2>&1)
  fi
  status=$?
  check "$name: rejected (\"$text\")" '[ $status -eq 1 ] && grep -qF -- "$text" <<<"$report"'
  [ $status -eq 1 ] || echo "$report"
done
listed=$(json "$sbom" '"\n".join(sorted(f["fileName"][2:] + " " + c["checksumValue"] for f in d["files"] for c in f["checksums"] if c["algorithm"] == "SHA256"))')
carried=$(cd "$packed" && find . -type f -printf '%P\n' | LC_ALL=C sort | while read -r f; do echo "$f $(sha256sum <"$f" | cut -c1-64)"; done)
check "the SPDX document names every file the setup carries with its SHA-256" '[ -n "$carried" ] && [ "$listed" = "$carried" ]'
[ "$listed" = "$carried" ] || diff <(echo "$listed") <(echo "$carried")
check "and so does the build record" \
  '[ "$(json "$info" "\"\\n\".join(f\"{k} {v}\" for k, v in d[\"payload\"][\"files_sha256\"].items())")" = "$carried" ]'
check "and so does the CycloneDX document" \
  '[ "$(json "$cdx" "\"\n\".join(sorted(c[\"name\"] + \" \" + h[\"content\"] for c in d[\"components\"] if c[\"type\"] == \"file\" for h in c[\"hashes\"] if h[\"alg\"] == \"SHA-256\"))")" = "$carried" ]'
check "both give the setup's SHA-256" \
  '[ "$(json "$sbom" "[c[\"checksumValue\"] for p in d[\"packages\"] if p[\"name\"] == \"Corvane_Setup.exe\" for c in p[\"checksums\"]][0]")" = "$(sha256sum <"$dist/Corvane_Setup.exe" | cut -c1-64)" ] &&
   [ "$(json "$cdx" "d[\"metadata\"][\"component\"][\"hashes\"][-1][\"content\"]")" = "$(sha256sum <"$dist/Corvane_Setup.exe" | cut -c1-64)" ]'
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
  after_expiry=2556144000 # 2051, the signer's certificate ends in 2050
  verifies() { osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" "$@" 2>&1 | grep -q "^Signature verification: ok"; }
  check "the record says the setup is signed with the token's key, and the certificate's fingerprint" \
    '[ "$(json "$info" "(d[\"signed\"], d[\"signing\"][\"method\"], d[\"signing\"][\"certificate_sha256\"])")" = "(True, '"'"'pkcs11'"'"', '"'"'$(openssl x509 -in "$keys/signer.pem" -noout -fingerprint -sha256 | sed "s/.*=//; s/://g" | tr A-F a-f)'"'"')" ]'
  check "the time-stamp server answered the signing" '[ "$(wc -l <"$keys/tsa/requests.log")" -ge 3 ]'
  for program in Corvane_Setup.exe Corvane.exe Uninst.exe; do
    file="$packed/$program"
    [ "$program" = Corvane_Setup.exe ] && file="$dist/Corvane_Setup.exe"
    check "the released $program verifies against the CA" 'verifies -in "$file"'
    check "and still after the certificate expired, by its time stamp" 'verifies -time $after_expiry -in "$file"'
    rm -f "$work/stripped.exe"
    osslsigncode remove-signature -in "$file" -out "$work/stripped.exe" >/dev/null 2>&1
    [ "$program" = Corvane_Setup.exe ] ||
      check "and is the unsigned build's $program but for the signature" 'cmp -s "$work/stripped.exe" "$rebuilt/payload-input/$program"'
  done
  # Calibration: the same check of a signature without a time stamp fails.
  osslsigncode sign -pkcs12 "$keys/signer.p12" -readpass "$keys/password.txt" -h sha256 -time "$commit_time" \
    -in "$rebuilt/Corvane_Setup.exe" -out "$work/no-timestamp.exe" >/dev/null
  report=$(osslsigncode verify -CAfile "$keys/ca.pem" -time $after_expiry -in "$work/no-timestamp.exe" 2>&1)
  check "(a signature without a time stamp fails it: certificate has expired)" \
    '! grep -q "^Signature verification: ok" <<<"$report" && grep -q "certificate has expired" <<<"$report"'
  check "the PIN is in no file of dist/ nor in the release's output" \
    '! grep -r -q -a -F -e "$(cat "$keys/pin.txt")" "$dist" && ! grep -q -F -e "$(cat "$keys/pin.txt")" <<<"$output"'
  exit $fail
fi
check "the unsigned release's setup is the unsigned setup" '(cd "$dist" && sha256sum --quiet -c Corvane_Setup.unsigned.sha256)'

# Refusals; each keeps the last good dist/.
sums=$(cat "$dist/SHA256SUMS")
kept() { [ "$(cat "$dist/SHA256SUMS" 2>/dev/null)" = "$sums" ] && (cd "$dist" && sha256sum --quiet -c SHA256SUMS) && [ ! -e "$dist.new" ]; }
refused() { # NAME TEXT [ENVIRONMENT...] -- [release.sh ARGUMENTS...]
  local name=$1 text=$2 environment=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  output=$(cd "$clone" && env "${environment[@]}" bash scripts/release.sh --jobs 2 "$@" 2>&1)
  status=$?
  check "$name: refused (\"$text\"), the last dist/ kept" \
    '[ $status -ne 0 ] && tr -s " \n" "  " <<<"$output" | grep -qF -- "$text" && kept'
  [ $status -ne 0 ] || echo "$output"
}
refused "a release time setting" "the release time is the commit's (or --source-date-epoch), not -DCORVANE_RELEASE_TIME" \
  -- -DCORVANE_RELEASE_TIME=1600000000
refused "a SOURCE_DATE_EPOCH left in the shell" \
  "SOURCE_DATE_EPOCH=1600000000 is set in the environment, but the commit's time is $commit_time" \
  SOURCE_DATE_EPOCH=1600000000 --
# Given on purpose, the same time passes that check (and stops at the next one).
refused "the time given with --source-date-epoch, past the environment check" "not -DCORVANE_RELEASE_TIME" \
  SOURCE_DATE_EPOCH=1600000000 -- --source-date-epoch 1600000000 -DCORVANE_RELEASE_TIME=1
mkdir -p "$work/other"
echo "a publisher's notes" >"$work/other/notes.txt"
refused "a --dist folder with other files" "holds notes.txt, which is not a file of a release" -- --dist "$work/other"
check "and those files stay" '[ -f "$work/other/notes.txt" ]'
echo "// not committed" >>"$clone/src/common/Constants.h"
refused "a work tree with a changed file" "commit them first" --
git -C "$clone" checkout -q -- src/common/Constants.h
echo "int added;" >"$clone/src/common/Added.cpp"
refused "a work tree with an untracked file" "changes or new files that are not committed" --
check "  (which status named)" 'grep -qF "?? src/common/Added.cpp" <<<"$output"'
rm -f "$clone/src/common/Added.cpp"

# A time stamp in the build: a committed step that writes the time of day into a payload
# file as each tree is configured, so that the two builds differ.
cat >>"$clone/payload/CMakeLists.txt" <<'EOF'
execute_process(COMMAND date +%s%N OUTPUT_VARIABLE stamp)
file(APPEND "${CMAKE_CURRENT_SOURCE_DIR}/en/Readme.rtf" "${stamp}")
EOF
(cd "$clone" && git -c user.name=Release -c user.email=release@corvane.invalid commit -qam "a time stamp") ||
  { echo "FAIL: could not commit the time stamp in $clone"; exit 1; }
stamped=$(git -C "$clone" rev-parse HEAD)
refused "a time stamp in the build" "the two builds of ${stamped:0:12} differ; not released" --
check "it names the setup and the changed file as different" \
  'grep -qx "  Corvane_Setup.exe" <<<"$output" && grep -qx "  payload-input/en/Readme.rtf" <<<"$output"'
check "and names no file that is the same" '! grep -q "^  payload-input/Corvane.exe" <<<"$output"'
exit $fail
