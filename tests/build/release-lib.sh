# Shared by the release checks: builds the setup, and only what it needs, in a
# folder of its own from the sources at $sources.
#   build_setup FOLDER LOG [cmake settings...]
build_setup() {
  local folder=$1 log=$2
  shift 2
  rm -rf "$folder"
  echo "building the setup in $folder"
  if ! { cmake -S "$sources" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" \
           -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF "$@" &&
         cmake --build "$folder" --target Corvane_Setup -j 2; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "FAIL: the build in $folder failed"
    return 1
  fi
}

# The three programs of a build: the setup and the two it carries.
programs=(Corvane_Setup.exe payload-input/Corvane.exe payload-input/Uninst.exe)

# A publisher's payload folder at DEST: the sample's files, the product unsigned, no
# uninstaller.
#   make_publisher_payload SAMPLE-PAYLOAD-INPUT DEST
make_publisher_payload() {
  local sample=$1 payload=$2
  mkdir -p "$payload"
  cp -r "$sample"/. "$payload"/
  rm -f "$payload/Uninst.exe"
  osslsigncode remove-signature -in "$sample/Corvane.exe" -out "$payload/Corvane.exe" >/dev/null 2>&1 ||
    cp "$sample/Corvane.exe" "$payload/Corvane.exe"
}

# A throwaway certificate authority in KEYS: ca.pem, and the code-signing certificate
# "TOLVA Test Signer" with its key in signer.p12, whose password is in password.txt.
# Both are valid from 2000 on, so that any release time checks out.
#   make_test_ca KEYS
make_test_ca() {
  local keys=$1
  mkdir -p "$keys"
  cat >"$keys/ca.cnf" <<'CONF'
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
  : >"$keys/index.txt"
  echo 01 >"$keys/serial"
  (umask 077 && openssl rand -hex 24 >"$keys/password.txt")
  local dates=(-startdate 20000101000000Z -enddate 20500101000000Z)
  if ! (cd "$keys" &&
        openssl req -new -newkey rsa:2048 -nodes -keyout ca.key -out ca.csr -subj "/CN=Throwaway Test Root" &&
        openssl ca -batch -selfsign -config ca.cnf -keyfile ca.key -in ca.csr -out ca.pem \
          -extensions root "${dates[@]}" -notext &&
        openssl req -new -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=TOLVA Test Signer" &&
        openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr -out signer.pem \
          -extensions codesign "${dates[@]}" -notext &&
        openssl pkcs12 -export -out signer.p12 -inkey signer.key -in signer.pem -passout file:password.txt
       ) >"$keys/openssl.log" 2>&1; then
    cat "$keys/openssl.log"
    echo "FAIL: openssl could not make the certificates"
    return 1
  fi
}

# This project's sources, without any build tree, copied to DEST: the files git knows
# (committed or not) in a checkout of its own, else the whole folder but for build*/.
#   copy_sources DEST
copy_sources() {
  local dest=$1 top
  mkdir -p "$dest"
  top=$(git -C "$sources" rev-parse --show-toplevel 2>/dev/null) || top=""
  if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$sources" && pwd -P)" ]; then
    git -C "$sources" ls-files -z --cached --others --exclude-standard |
      tar -cf - -C "$sources" --null --ignore-failed-read -T - 2>/dev/null | tar -xf - -C "$dest"
  else
    tar -cf - -C "$sources" --exclude='./build*' . | tar -xf - -C "$dest"
  fi
}
