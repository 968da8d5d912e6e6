#!/usr/bin/env bash
# The installers the Windows test program's installer jobs download (testenv::signedInstaller and
# unsignedInstaller): for each payload size the tests use, unsigned-SIZE.exe and signed-SIZE.exe,
# signed as "VANTO GmbH" by the run's test authority (PLUGDOCK_TEST_TLS_DIR, which Wine trusts in
# the test run as the system does). Made before the Wine run: the program cannot start Linux
# programs from inside Wine.
# Usage: tests/windows/make-test-installers.sh FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
rm -rf "$out" && mkdir -p "$out"
for bytes in 20000 50000 200000; do
  python3 "$root/tests/support/make-test-pe.py" pe32plus "$out/unsigned-$bytes.exe" "$bytes"
  bash "$root/tests/support/sign-with-vanto.sh" "$out/unsigned-$bytes.exe" "$out/signed-$bytes.exe"
done
