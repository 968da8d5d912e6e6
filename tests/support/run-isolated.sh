#!/usr/bin/env bash
# Runs a command the way the tests need it: in a private mount namespace in which a test CA,
# made fresh for this run, is trusted next to the system's authorities. The machine's own trust
# store is never changed: the bind mount exists only inside the namespace and ends with it.
# Usage: tests/support/run-isolated.sh COMMAND [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

if [ "${PLUGDOCK_ISOLATED:-0}" != 1 ]; then
  exec unshare -m --propagation private env PLUGDOCK_ISOLATED=1 bash "$0" "$@"
fi

tls="$(mktemp -d /tmp/plugdock-tls.XXXXXX)"
trap 'rm -rf "$tls"' EXIT
bash "$root/tests/support/make-test-ca.sh" "$tls" >/dev/null

system_bundle=/etc/ssl/certs/ca-certificates.crt
cat "$system_bundle" "$tls/ca.crt" > "$tls/bundle.crt"
mount --bind "$tls/bundle.crt" "$system_bundle"

export PLUGDOCK_TEST_TLS_DIR="$tls"
"$@"
