#!/usr/bin/env bash
# A signed and an unsigned program for the Win32 code-signature tests (Wine's trust
# verdict is not judged there, only that reading the signer works and nothing crashes).
# Usage: tests/windows/make-smoke-programs.sh FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
signing="$1"
rm -rf "$signing" && mkdir -p "$signing"
python3 "$root/tests/support/make-test-pe.py" pe32plus "$signing/unsigned.exe"
bash "$root/tests/support/make-test-ca.sh" "$signing/ca" >/dev/null
bash "$root/tests/support/sign-with-vanto.sh" "$signing/unsigned.exe" "$signing/signed.exe" "$signing/ca"
