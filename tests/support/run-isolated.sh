#!/usr/bin/env bash
# Runs a command the way the tests need it: in a private mount namespace in which a test CA,
# made fresh for this run, is the one trusted authority. The machine's own trust store is never
# changed: the bind mount exists only inside the namespace and ends with it.
#
# Inside, /etc/ssl/certs holds only the test CA (as the bundle ca-certificates.crt and as its
# hash link). Tests reach nothing but loopback, and libcurl loads the bundle and the whole
# folder for every connection: with the system's authorities that costs about a second per
# request under the sanitizers, enough to push parallel tests past their connection time-outs.
# With PLUGDOCK_KEEP_SYSTEM_TRUST=1 (the demo) the machine's authorities stay trusted beside the
# run's CA: only the bundle file is replaced, by a copy with the CA appended.
# Usage: tests/support/run-isolated.sh COMMAND [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

# Every call gets a namespace of its own, a nested one too (a test that runs the demo command inside
# the test run): its CA is removed when it ends, so its mount must end with it.
if [ "${PLUGDOCK_ISOLATED_SHELL:-}" != "$$" ]; then
  exec unshare -m --propagation private env PLUGDOCK_ISOLATED=1 PLUGDOCK_ISOLATED_SHELL=$$ bash "$0" "$@"
fi

tls="$(mktemp -d /tmp/plugdock-tls.XXXXXX)"
trap 'rm -rf "$tls"' EXIT
bash "$root/tests/support/make-test-ca.sh" "$tls" >/dev/null

if [ "${PLUGDOCK_KEEP_SYSTEM_TRUST:-0}" = 1 ]; then
  cat /etc/ssl/certs/ca-certificates.crt "$tls/ca.crt" > "$tls/ca-certificates.crt"
  mount --bind "$tls/ca-certificates.crt" /etc/ssl/certs/ca-certificates.crt
else
  mkdir "$tls/certs"
  cp "$tls/ca.crt" "$tls/certs/ca-certificates.crt"
  ln -s ca-certificates.crt "$tls/certs/$(openssl x509 -hash -noout -in "$tls/ca.crt").0"
  mount --bind "$tls/certs" /etc/ssl/certs
fi

export PLUGDOCK_TEST_TLS_DIR="$tls"
"$@"
