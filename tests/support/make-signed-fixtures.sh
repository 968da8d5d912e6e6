#!/usr/bin/env bash
# Makes the signed-program fixtures of one test run in OUT (a fresh folder):
#   ca/ca.crt            the test root to trust (ca/tsa.crt stamps times; other-ca/ is never trusted)
#   vanto.exe            PE32+ signed by "VANTO GmbH"          vanto32.exe   the same for PE32
#   vanto-chain.exe      "VANTO GmbH" under an intermediate    stamped.exe   "VANTO GmbH", time-stamped
#   other.exe            "Another Company Ltd"                 lowercase.exe "vanto gmbh"
#   trailing-blank.exe   "VANTO GmbH " (trailing blank)        self-signed.exe
#   untrusted-ca.exe     "VANTO GmbH" from a CA nobody trusts  no-code-signing.exe (server usage only)
#   unsigned.exe         unsigned32.exe                         byte-changed.exe, appended.exe (after signing)
#   expired-stamped.exe  certificate expired after a time-stamped signing
#   expired-unstamped.exe  the same certificate, no time stamp
#   not-a-pe.exe         text
# Usage: make-signed-fixtures.sh OUT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/code-signing-certs.sh"

out="$1"
mkdir -p "$out"
cd "$out"

# Authorities: the trusted root exists since mid-2019 so it covers the stamped past.
KEY=rsa make_ca ca "/CN=Plug Dock Test Code Signing Root" "2019-06-01 00:00:00"
make_ca other-ca "/CN=Plug Dock Untrusted Root"
DAYS=7300 issue_cert ca tsa "/CN=Plug Dock Test Time Stamping" "$TIME_STAMPING_EXT" "2019-12-01 00:00:00"
cat ca/tsa.crt ca/ca.crt > ca/tsa-chain.crt

KEY=rsa issue_cert ca vanto "/CN=VANTO GmbH/O=VANTO GmbH" "$CODE_SIGNING_EXT"
issue_cert ca other "/CN=Another Company Ltd" "$CODE_SIGNING_EXT"
issue_cert ca lowercase "/CN=vanto gmbh" "$CODE_SIGNING_EXT"
issue_cert ca trailing-blank "/CN=VANTO GmbH " "$CODE_SIGNING_EXT"
issue_cert ca no-code-signing "/CN=VANTO GmbH" "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=serverAuth"
issue_cert other-ca vanto "/CN=VANTO GmbH" "$CODE_SIGNING_EXT"
# Valid for January 2020 only; the stamp says it signed on 15 January 2020.
DAYS=30 issue_cert ca expired "/CN=VANTO GmbH" "$CODE_SIGNING_EXT" "2020-01-01 00:00:00"
stamp_2020=1579046400

# An intermediate authority between the root and a "VANTO GmbH" certificate.
issue_cert ca intermediate "/CN=Plug Dock Test Intermediate" "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign,cRLSign"
mkdir -p inter && cp ca/intermediate.crt inter/ca.crt && cp ca/intermediate.key inter/ca.key
issue_cert inter vanto "/CN=VANTO GmbH" "$CODE_SIGNING_EXT"
cat inter/vanto.crt inter/ca.crt > inter/vanto-chain.crt

openssl req -x509 $(new_key_args) -nodes -keyout self-signed.key -out self-signed.crt -days 30 -sha256 \
  -subj "/CN=VANTO GmbH" -addext "extendedKeyUsage=codeSigning" 2>/dev/null

# Debian's own interpreter starts far quicker than a version manager's shim.
python=python3; [ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" "$here/make-test-pe.py" pe32plus unsigned.exe
"$python" "$here/make-test-pe.py" pe32 unsigned32.exe

sign_file ca/vanto.crt ca/vanto.key unsigned.exe vanto.exe
sign_file ca/vanto.crt ca/vanto.key unsigned32.exe vanto32.exe
sign_file inter/vanto-chain.crt inter/vanto.key unsigned.exe vanto-chain.exe
sign_file ca/vanto.crt ca/vanto.key unsigned.exe stamped.exe \
  -TSA-certs ca/tsa-chain.crt -TSA-key ca/tsa.key -TSA-time "$(date +%s)"
sign_file ca/other.crt ca/other.key unsigned.exe other.exe
sign_file ca/lowercase.crt ca/lowercase.key unsigned.exe lowercase.exe
sign_file ca/trailing-blank.crt ca/trailing-blank.key unsigned.exe trailing-blank.exe
sign_file ca/no-code-signing.crt ca/no-code-signing.key unsigned.exe no-code-signing.exe
sign_file other-ca/vanto.crt other-ca/vanto.key unsigned.exe untrusted-ca.exe
sign_file self-signed.crt self-signed.key unsigned.exe self-signed.exe
sign_file ca/expired.crt ca/expired.key unsigned.exe expired-stamped.exe \
  -TSA-certs ca/tsa-chain.crt -TSA-key ca/tsa.key -TSA-time "$stamp_2020" -time "$stamp_2020"
sign_file ca/expired.crt ca/expired.key unsigned.exe expired-unstamped.exe -time "$stamp_2020"

cp vanto.exe byte-changed.exe
printf '\x90' | dd of=byte-changed.exe bs=1 seek=$((0x200 + 1)) conv=notrunc status=none
cp vanto.exe appended.exe
printf 'sixteen bytes!!\n' >> appended.exe

echo "This is a text file, not a Windows program." > not-a-pe.exe
