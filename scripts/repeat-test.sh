#!/usr/bin/env bash
# Runs one test case again and again, each run a fresh process that exits right after the case,
# optionally with busy loops beside it; stops at the first crash, sanitizer report or hang.
# Usage: scripts/repeat-test.sh TEST-BINARY GTEST-FILTER [RUNS] [BUSY-CORES]   (defaults: 200, 0)
# Run it inside tests/support/run-isolated.sh when the case needs the test host.
set -euo pipefail
binary="$1" filter="$2" runs="${3:-200}" busy="${4:-0}"
limit_seconds=120

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
for ((i = 0; i < busy; i++)); do
  (while :; do :; done) &
  pids+=("$!")
done

log="$(mktemp)"
started=$(date +%s)
for ((run = 1; run <= runs; run++)); do
  status=0
  timeout --signal=KILL "$limit_seconds" "$binary" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q "Sanitizer" "$log"; then
    echo "run $run of $runs failed (exit $status; 137 is a hang killed after ${limit_seconds} s):"
    tail -40 "$log"
    rm -f "$log"
    exit 1
  fi
done
rm -f "$log"
echo "$runs runs of $filter passed in $(( $(date +%s) - started )) s with $busy busy loops beside them; load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
