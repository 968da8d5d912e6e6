#!/usr/bin/env bash
# Signs a Windows program as the maker's company "VANTO GmbH", with a code-signing certificate
# issued by a test certificate authority (by default the per-run one that run-isolated.sh makes
# and trusts inside its namespace, so the system trust store accepts the result there).
# Usage: sign-with-vanto.sh IN OUT [CA_DIR]     (CA_DIR holds ca.crt and ca.key)
# The certificate is made once per CA folder (vanto-codesign.crt/.key) and reused.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/code-signing-certs.sh"

in="$1" out="$2" ca_dir="${3:-${PLUGDOCK_TEST_TLS_DIR:-}}"
if [ -z "$ca_dir" ] || [ ! -f "$ca_dir/ca.crt" ] || [ ! -f "$ca_dir/ca.key" ]; then
  echo "sign-with-vanto.sh: no CA folder (give one or run under run-isolated.sh)" >&2
  exit 2
fi

(
  flock 9
  if [ ! -s "$ca_dir/vanto-codesign.crt" ]; then
    DAYS=2 KEY=rsa issue_cert "$ca_dir" vanto-codesign "/CN=VANTO GmbH/O=VANTO GmbH" "$CODE_SIGNING_EXT"
  fi
) 9>"$ca_dir/.vanto-codesign.lock"

sign_file "$ca_dir/vanto-codesign.crt" "$ca_dir/vanto-codesign.key" "$in" "$out"
