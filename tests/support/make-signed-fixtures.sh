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
#   expired-legacy-stamped.exe  the same, stamped by an older-style (PKCS#9) countersignature
#   stamped-after-expiry.exe    the same, stamped only after it had expired
#   expired-lifetime-stamped.exe  like expired-stamped.exe, but the certificate asks for lifetime signing
#   nested.exe           "VANTO GmbH" first, then a nested signature by "Another Company Ltd"
#   nested-other-first.exe  the other way round
#   crl-point.exe        "VANTO GmbH" whose certificate names a revocation list nobody serves;
#                        crl/empty.crl revokes nothing, crl/revoked.crl revokes that certificate
#   not-a-pe.exe         text
# Usage: make-signed-fixtures.sh OUT
# Several test processes may share one OUT: the first makes the files, the others wait for it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/code-signing-certs.sh"

out="$1"
mkdir -p "$out"
cd "$out"
exec 9>.lock
flock 9
[ -f .complete ] && exit 0

# Debian's own interpreter starts far quicker than a version manager's shim.
python=python3; [ -x /usr/bin/python3 ] && python=/usr/bin/python3

# Authorities: the trusted root exists since mid-2019 so it covers the stamped past.
KEY=rsa make_ca ca "/CN=Plug Dock Test Code Signing Root" "2019-06-01 00:00:00"
make_ca other-ca "/CN=Plug Dock Untrusted Root"
DAYS=7300 issue_cert ca tsa "/CN=Plug Dock Test Time Stamping" "$TIME_STAMPING_EXT" "2019-12-01 00:00:00"
cat ca/tsa.crt ca/ca.crt > ca/tsa-chain.crt

# Time stamps of both kinds, at any moment, come from a local server (stamp KIND SECONDS names it).
"$python" "$here/timestamp-server.py" ca/tsa.crt ca/tsa.key ca/tsa-chain.crt > timestamp-server.port &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
until [ -s timestamp-server.port ]; do
  kill -0 "$server" 2>/dev/null || { echo "the time-stamping server did not start" >&2; exit 1; }
  sleep 0.05
done
stamp() { echo "http://127.0.0.1:$(cat timestamp-server.port)/$1/$2"; }

KEY=rsa issue_cert ca vanto "/CN=VANTO GmbH/O=VANTO GmbH" "$CODE_SIGNING_EXT"
issue_cert ca other "/CN=Another Company Ltd" "$CODE_SIGNING_EXT"
issue_cert ca lowercase "/CN=vanto gmbh" "$CODE_SIGNING_EXT"
issue_cert ca trailing-blank "/CN=VANTO GmbH " "$CODE_SIGNING_EXT"
issue_cert ca no-code-signing "/CN=VANTO GmbH" "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=serverAuth"
issue_cert other-ca vanto "/CN=VANTO GmbH" "$CODE_SIGNING_EXT"
issue_cert ca crl-point "/CN=VANTO GmbH" "$CODE_SIGNING_EXT;crlDistributionPoints=URI:http://127.0.0.1:9/never.crl"
# Valid for January 2020 only; the stamp says it signed on 15 January 2020.
DAYS=30 issue_cert ca expired "/CN=VANTO GmbH" "$CODE_SIGNING_EXT" "2020-01-01 00:00:00"
DAYS=30 issue_cert ca expired-lifetime "/CN=VANTO GmbH" "$CODE_SIGNING_EXT,1.3.6.1.4.1.311.10.3.13" "2020-01-01 00:00:00"
stamp_2020=1579046400

# An intermediate authority between the root and a "VANTO GmbH" certificate.
issue_cert ca intermediate "/CN=Plug Dock Test Intermediate" "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign,cRLSign"
mkdir -p inter && cp ca/intermediate.crt inter/ca.crt && cp ca/intermediate.key inter/ca.key
issue_cert inter vanto "/CN=VANTO GmbH" "$CODE_SIGNING_EXT"
cat inter/vanto.crt inter/ca.crt > inter/vanto-chain.crt

quietly openssl req -x509 $(new_key_args) -nodes -keyout self-signed.key -out self-signed.crt -days 30 -sha256 \
  -subj "/CN=VANTO GmbH" -addext "extendedKeyUsage=codeSigning"

"$python" "$here/make-test-pe.py" pe32plus unsigned.exe
"$python" "$here/make-test-pe.py" pe32 unsigned32.exe

sign_file ca/vanto.crt ca/vanto.key unsigned.exe vanto.exe
sign_file ca/vanto.crt ca/vanto.key unsigned32.exe vanto32.exe
sign_file inter/vanto-chain.crt inter/vanto.key unsigned.exe vanto-chain.exe
sign_file ca/vanto.crt ca/vanto.key unsigned.exe stamped.exe -ts "$(stamp rfc3161 "$(date +%s)")"
sign_file ca/other.crt ca/other.key unsigned.exe other.exe
sign_file ca/other.crt ca/other.key vanto.exe nested.exe -nest
sign_file ca/vanto.crt ca/vanto.key other.exe nested-other-first.exe -nest
sign_file ca/crl-point.crt ca/crl-point.key unsigned.exe crl-point.exe

mkdir -p crl && : > crl/index.txt && echo 01 > crl/crlnumber
printf '[ca]\ndefault_ca=test\n[test]\ndatabase=crl/index.txt\ncrlnumber=crl/crlnumber\ndefault_md=sha256\ndefault_crl_days=30\n' > crl/ca.cnf
crl() { quietly openssl ca -config crl/ca.cnf -keyfile ca/ca.key -cert ca/ca.crt "$@"; }
crl -gencrl -out crl/empty.crl
crl -revoke ca/crl-point.crt
crl -gencrl -out crl/revoked.crl
sign_file ca/lowercase.crt ca/lowercase.key unsigned.exe lowercase.exe
sign_file ca/trailing-blank.crt ca/trailing-blank.key unsigned.exe trailing-blank.exe
sign_file ca/no-code-signing.crt ca/no-code-signing.key unsigned.exe no-code-signing.exe
sign_file other-ca/vanto.crt other-ca/vanto.key unsigned.exe untrusted-ca.exe
sign_file self-signed.crt self-signed.key unsigned.exe self-signed.exe
sign_file ca/expired.crt ca/expired.key unsigned.exe expired-stamped.exe \
  -ts "$(stamp rfc3161 "$stamp_2020")" -time "$stamp_2020"
sign_file ca/expired.crt ca/expired.key unsigned.exe expired-unstamped.exe -time "$stamp_2020"
sign_file ca/expired-lifetime.crt ca/expired-lifetime.key unsigned.exe expired-lifetime-stamped.exe \
  -ts "$(stamp rfc3161 "$stamp_2020")" -time "$stamp_2020"
sign_file ca/expired.crt ca/expired.key unsigned.exe stamped-after-expiry.exe \
  -ts "$(stamp rfc3161 1609459200)" -time "$stamp_2020"
sign_file ca/expired.crt ca/expired.key unsigned.exe expired-legacy-stamped.exe \
  -t "$(stamp legacy "$stamp_2020")" -time "$stamp_2020"
kill $server 2>/dev/null || true
wait $server 2>/dev/null || true
rm -f timestamp-server.port

cp vanto.exe byte-changed.exe
printf '\x90' | dd of=byte-changed.exe bs=1 seek=$((0x200 + 1)) conv=notrunc status=none
cp vanto.exe appended.exe
printf 'sixteen bytes!!\n' >> appended.exe

echo "This is a text file, not a Windows program." > not-a-pe.exe

touch .complete
