#!/usr/bin/env bash
# scripts/setup-payload.py on built setups: it lists the ten items of this build's
# setup with the sizes and SHA-256 of the files packed, extracts them as a payload folder
# byte for byte, and refuses a folder that holds something, a setup that lacks an item
# or carries one that does not decode, and a file that is no program.
#   setup-payload.sh SOURCE-FOLDER SETUP PAYLOAD-INPUT WORK-FOLDER MISSING-SETUP CORRUPT-SETUP
set -uo pipefail
sources=$1 setup=$2 inputs=$3 work=$4 missing=$5 corrupt=$6
tool=(env PYTHONDONTWRITEBYTECODE=1 python3 "$sources/scripts/setup-payload.py")
items=(Corvane.exe en/Readme.rtf ja/Readme.rtf en/License.rtf ja/License.rtf Default.lng 0411.lng
       en/Corvane.chm ja/Corvane.chm Uninst.exe)
rm -rf "$work"
mkdir -p "$work"
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }

output=$("${tool[@]}" list "$setup" 2>&1)
status=$?
echo "$output"
check "list succeeds" '[ $status -eq 0 ]'
check "it lists ten items" '[ "$(grep -c " sha256 " <<<"$output")" -eq 10 ]'
for item in "${items[@]}"; do
  size=$(stat -c %s "$inputs/$item") sum=$(sha256sum "$inputs/$item" | cut -d" " -f1)
  check "$item: the size and SHA-256 of the file packed" \
    'grep -qE "^  $item +$size bytes .* sha256 $sum$" <<<"$output"'
done

output=$("${tool[@]}" extract "$setup" "$work/out" 2>&1)
check "extract succeeds" '[ $? -eq 0 ]'
check "into the payload folder's layout, ten files" '[ "$(find "$work/out" -type f | wc -l)" -eq 10 ]'
for item in "${items[@]}"; do
  check "$item: extracted byte for byte" 'cmp -s "$inputs/$item" "$work/out/$item"'
done

# refused CASE EXPECTED-TEXT COMMAND...: fails with the text, writes nothing.
refused() {
  local name=$1 text=$2
  shift 2
  output=$("$@" 2>&1)
  local status=$?
  check "$name: refused, saying \"$text\"" '[ $status -eq 1 ] && grep -qF -- "$text" <<<"$output"' ||
    echo "$output"
}
refused "a folder that holds something" "exists and is not an empty folder" \
  "${tool[@]}" extract "$setup" "$work/out"
check "and it is left as it was" '[ "$(find "$work/out" -type f | wc -l)" -eq 10 ]'
refused "a setup without the product's program" "it carries no Corvane.exe (module CORVANE_EXE" \
  "${tool[@]}" list "$missing"
refused "a setup with a module that does not decode" "en/License.rtf: the module does not decode" \
  "${tool[@]}" extract "$corrupt" "$work/corrupt"
check "and nothing is extracted of it" '[ ! -e "$work/corrupt" ]'
refused "the project's uninstaller, which carries nothing" "it carries no payload" \
  "${tool[@]}" list "$inputs/Uninst.exe"
refused "a language file" "not a Windows program" "${tool[@]}" list "$inputs/Default.lng"
exit $fail
