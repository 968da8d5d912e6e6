#!/usr/bin/env bash
# Builds the release tree with the benchmarks and runs each; every benchmark prints its ratio.
# Not part of the test command. Usage: bench/run.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUGDOCK_BUILD_BENCH=ON \
  -DPLUGDOCK_BUILD_TESTS=OFF -DPLUGDOCK_BUILD_APP=OFF >/dev/null
if ! cmake --build "$build" -j "${BENCH_JOBS:-3}" >"$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log"
  exit 1
fi

for bench in "$build"/bench/*Bench; do
  echo "== $(basename "$bench")"
  "$bench"
done
