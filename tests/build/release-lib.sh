# Shared by the release checks: the lines that report each check (`fail` turns 1 at
# the first that fails), and the setup built, with only what it needs, in a folder of
# its own from the sources at $sources.
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }

# An empty $work for a check whose builds all carry one release time.
fresh_work() {
  export SOURCE_DATE_EPOCH=1700000000
  rm -rf "$work"
  mkdir -p "$work"
}

# Builds the setup in FOLDER, its output in LOG.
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
[timestamping]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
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

# A time-stamp authority of the CA in KEYS (make_test_ca), in KEYS/tsa: tsa.pem, tsa.key
# and tsa.cnf for `openssl ts -reply`; valid from 2000 to 2099, past the signer.
#   make_test_tsa KEYS
make_test_tsa() {
  local keys=$1
  mkdir -p "$keys/tsa"
  cat >"$keys/tsa/tsa.cnf" <<'CONF'
[tsa]
default_tsa = authority
[authority]
serial = serial
crypto_device = builtin
signer_cert = tsa.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CONF
  echo 01 >"$keys/tsa/serial"
  if ! (cd "$keys" &&
        openssl req -new -newkey rsa:2048 -nodes -keyout tsa/tsa.key -out tsa/tsa.csr -subj "/CN=Throwaway Time Stamps" &&
        openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in tsa/tsa.csr -out tsa/tsa.pem \
          -extensions timestamping -startdate 20000101000000Z -enddate 20990101000000Z -notext
       ) >"$keys/tsa/openssl.log" 2>&1; then
    cat "$keys/tsa/openssl.log"
    echo "FAIL: openssl could not make the time-stamp authority"
    return 1
  fi
}

# Starts tsa_server.py for KEYS/tsa on the loopback interface; sets tsa_url and
# tsa_pid (the caller ends it: kill "$tsa_pid").
#   start_test_tsa KEYS
start_test_tsa() {
  local keys=$1 i
  rm -f "$keys/tsa/port" "$keys/tsa/requests.log"
  python3 "$(dirname "${BASH_SOURCE[0]}")/tsa_server.py" "$keys/tsa" "$keys/tsa/port" &
  tsa_pid=$!
  for i in $(seq 100); do
    [ -s "$keys/tsa/port" ] && break
    kill -0 "$tsa_pid" 2>/dev/null || { echo "FAIL: the time-stamp server ended"; return 1; }
    sleep 0.1
  done
  [ -s "$keys/tsa/port" ] || { echo "FAIL: the time-stamp server did not start"; return 1; }
  tsa_url="http://127.0.0.1:$(cat "$keys/tsa/port")/"
}

# A SoftHSM2 token made here, in KEYS/token, that holds the signer's key (make_test_ca)
# as the object "signer"; its PIN is in KEYS/pin.txt. Sets SOFTHSM2_CONF, token_module
# and token_key (the key's PKCS#11 URI).
#   make_test_token KEYS
make_test_token() {
  local keys=$1
  mkdir -p "$keys/token"
  printf 'directories.tokendir = %s
objectstore.backend = file
log.level = ERROR
' "$keys/token" \
    >"$keys/softhsm2.conf"
  export SOFTHSM2_CONF="$keys/softhsm2.conf"
  (umask 077 && openssl rand -hex 8 >"$keys/pin.txt")
  token_module=""
  for candidate in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
    [ -f "$candidate" ] && { token_module=$candidate; break; }
  done
  [ -n "$token_module" ] || { echo "FAIL: no SoftHSM2 module (Debian package softhsm2)"; return 1; }
  if ! (openssl pkcs8 -topk8 -nocrypt -in "$keys/signer.key" -out "$keys/token/signer.p8" &&
        softhsm2-util --init-token --free --label corvane-test --so-pin "$(openssl rand -hex 8)" \
          --pin "$(cat "$keys/pin.txt")" &&
        softhsm2-util --import "$keys/token/signer.p8" --token corvane-test --label signer --id 01 \
          --pin "$(cat "$keys/pin.txt")" && rm -f "$keys/token/signer.p8") >"$keys/token.log" 2>&1; then
    cat "$keys/token.log"
    echo "FAIL: could not make the SoftHSM2 token"
    return 1
  fi
  token_key="pkcs11:token=corvane-test;object=signer;type=private"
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
