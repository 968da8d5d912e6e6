#!/usr/bin/env bash
# Close-box-to-exit and Cancel-to-final-state times of the real program against hosts that hold
# their answers back (bench/shutdown_times.py). Uses the test build: run scripts/test.sh (or
# build the PlugDock and xclose targets of build/asan) first. Usage: bench/shutdown-times.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
. "$root/scripts/local-host.env"
export PYTHONPATH="$root/tests/e2e" PYTHONDONTWRITEBYTECODE=1 ASAN_OPTIONS=detect_leaks=0 PLUGDOCK_LOCAL_PORT
bash "$root/tests/support/run-isolated.sh" bash "$root/tests/e2e/with-private-locks.sh" \
  python3 "$root/bench/shutdown_times.py" "$build/app/PlugDock" "$build/tests/xclose" "$build/test-output/timing" "${1:-5}"
