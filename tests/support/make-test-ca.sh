#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate for 127.0.0.1 / localhost.
# Usage: make-test-ca.sh FOLDER   (writes ca.crt, ca.key, server.crt, server.key)
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/code-signing-certs.sh"   # quietly
out="$1"
mkdir -p "$out"
cd "$out"

quietly openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 \
  -subj "/CN=Plug Dock Test Download CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

quietly openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost"
cat > server.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
quietly openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 \
  -extfile server.ext
rm -f server.csr server.ext ca.srl
