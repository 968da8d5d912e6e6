# Helpers for test code-signing certificates; sourced by make-signed-fixtures.sh and
# sign-with-vanto.sh. Every key is fresh: P-256 by default (quick to make), RSA when KEY=rsa.
# Nothing here touches the machine's trust store.

# quietly COMMAND [ARGS...]: runs a tool with its chatter kept aside; when it fails, what it said is
# shown with the command, so a failing fixture names its cause.
quietly() {
  local said status=0
  said="$(mktemp)"
  "$@" >"$said" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "failed with exit code $status: $*" >&2
    cat "$said" >&2
  fi
  rm -f "$said"
  return "$status"
}

new_key_args() {
  if [ "${KEY:-ec}" = rsa ]; then echo "-newkey rsa:2048"; else echo "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1"; fi
}

# issue_cert CA_DIR NAME SUBJECT EXTENSIONS [FAKETIME]
#   Writes CA_DIR/NAME.crt and CA_DIR/NAME.key: a certificate for SUBJECT issued by CA_DIR/ca.crt
#   with the given extension lines (";"-separated). With FAKETIME ("2020-01-01 00:00:00") the
#   certificate is issued as if on that day and is valid for DAYS (default 30) days from it.
issue_cert() {
  local dir="$1" name="$2" subject="$3" extensions="$4" when="${5:-}" days="${DAYS:-30}"
  local ext="$dir/$name.ext"
  tr ';' '\n' <<<"$extensions" > "$ext"
  quietly openssl req $(new_key_args) -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" -subj "$subject"
  local issue=(openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key"
               -set_serial "0x$(openssl rand -hex 12)" -days "$days" -sha256 -extfile "$ext" -out "$dir/$name.crt")
  if [ -n "$when" ]; then
    quietly faketime "$when" "${issue[@]}"
  else
    quietly "${issue[@]}"
  fi
  rm -f "$dir/$name.csr" "$dir/$name.ext"
}

# make_ca DIR SUBJECT [FAKETIME]: a self-signed certificate authority in DIR/ca.crt, DIR/ca.key.
make_ca() {
  local dir="$1" subject="$2" when="${3:-}"
  mkdir -p "$dir"
  local make=(openssl req -x509 $(new_key_args) -nodes -keyout "$dir/ca.key" -out "$dir/ca.crt" -days 7300 -sha256
              -subj "$subject" -addext "basicConstraints=critical,CA:TRUE"
              -addext "keyUsage=critical,keyCertSign,cRLSign")
  if [ -n "$when" ]; then
    quietly faketime "$when" "${make[@]}"
  else
    quietly "${make[@]}"
  fi
}

CODE_SIGNING_EXT="basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning"
TIME_STAMPING_EXT="basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=critical,timeStamping"

# sign_file CERT KEY IN OUT [osslsigncode options...]: Authenticode-signs IN into OUT with SHA-256.
sign_file() {
  local cert="$1" key="$2" in="$3" out="$4"
  shift 4
  rm -f "$out"
  quietly osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Plug Dock test" "$@" -in "$in" -out "$out"
}
