#!/usr/bin/env bash
# Builds the release tree with the benchmarks and runs them; every benchmark prints its ratio.
# Not part of the test command. Usage: bench/run.sh [digest|state|idle|installer|refresh|page]   (default: all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
which="${1:-all}"

# The page in Chromium needs only the page files, which it builds itself: no C++ tree.
page_bench() {
  echo "== page: first render, creature stage, main thread at rest (against the same page with reduced motion)"
  node --test-reporter=dot "$root/bench/page.mjs"
  echo "== page: the list's first build and rebuild with 3,000 and 10,000 products (against each other)"
  node --test-reporter=dot "$root/bench/page-list.mjs"
}
if [ "$which" = page ]; then
  page_bench
  exit 0
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUGDOCK_BUILD_BENCH=ON -DPLUGDOCK_BUILD_TESTS=OFF >/dev/null
# PLUGDOCK_JOBS limits the build where checkouts share a machine, as in scripts/test.sh.
if ! cmake --build "$build" -j "${BENCH_JOBS:-${PLUGDOCK_JOBS:-3}}" >"$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log"
  exit 1
fi

if [ "$which" = all ] || [ "$which" = digest ]; then
  for bench in "$build"/bench/*Bench; do
    echo "== $(basename "$bench")"
    "$bench"
  done
fi

if [ "$which" = all ] || [ "$which" = state ]; then
  echo "== getState against the floor under the plug-in scan it contains"
  "$build/bench/bench_get_state"
fi

if [ "$which" = all ] || [ "$which" = installer ]; then
  echo "== installer download (512 MiB from the local HTTPS host, worker against curl)"
  bash "$root/tests/support/run-isolated.sh" "$build/bench/plugdock_bench_installer"
fi

if [ "$which" = all ] || [ "$which" = refresh ]; then
  echo "== catalogue refresh (11 requests to the local HTTPS host, the program against curl in one process)"
  bash "$root/tests/support/run-isolated.sh" "$build/bench/plugdock_bench_refresh"
fi

if [ "$which" = all ] || [ "$which" = idle ]; then
  echo "== idle CPU"
  cmake --build "$build" --target bench_idle_cpu
fi

if [ "$which" = all ]; then
  page_bench
fi
