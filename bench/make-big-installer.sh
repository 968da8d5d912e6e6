#!/usr/bin/env bash
# Makes a big signed installer for the download benchmark: a small Windows program image with
# random bytes appended behind its section (so no compression or caching helps the transfer),
# then signed as "VANTO GmbH" with the run's test authority (run it under run-isolated.sh).
# Usage: make-big-installer.sh OUT MEBIBYTES
set -euo pipefail
support="$(cd "$(dirname "$0")/../tests/support" && pwd)"
out="$1" mib="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$support/make-test-pe.py" pe32plus "$work/small.exe" 4096
small=$(stat -c %s "$work/small.exe")
cp "$work/small.exe" "$work/big.exe"
# The signature adds a few KiB; aim the unsigned image a little below the wanted size.
head -c $(( mib * 1048576 - small - 8192 )) /dev/urandom >> "$work/big.exe"
bash "$support/sign-with-vanto.sh" "$work/big.exe" "$out"
