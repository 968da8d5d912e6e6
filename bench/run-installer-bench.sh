#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) and runs the installer download benchmark inside
# the test namespace, where the run's test authority is trusted. Usage: bench/run-installer-bench.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUGDOCK_BUILD_BENCH=ON -DPLUGDOCK_BUILD_TESTS=OFF \
      -DPLUGDOCK_BUILD_APP=ON >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target plugdock_bench_installer
bash "$root/tests/support/run-isolated.sh" "$build/bench/plugdock_bench_installer"
