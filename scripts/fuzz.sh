#!/usr/bin/env bash
# Fuzz campaigns. Builds the harnesses of tests/fuzz with clang, libFuzzer, AddressSanitizer and
# UBSan (JUCE instrumented too) in build/fuzz, then runs each target for a number of executions
# or seconds, whichever comes first, a few at a time, and prints executions, coverage and
# findings per target. New inputs go to build/fuzz/corpus/<target> (seeded from the stored
# corpus), findings to build/fuzz/findings/<target>/; a finding belongs in the stored corpus once
# it is mended.
# Usage: scripts/fuzz.sh [-r RUNS] [-t SECONDS] [-j PARALLEL] [TARGET...]   (all targets when none)
# PLUGDOCK_FUZZ_NO_BUILD=1 runs the harnesses as last built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

runs=1000000
seconds=600
parallel=2
while getopts "r:t:j:" option; do
  case "$option" in
    r) runs="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    *) echo "usage: $0 [-r RUNS] [-t SECONDS] [-j PARALLEL] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build="$root/build/fuzz"
stored="$root/tests/fuzz/corpus"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ls "$stored")
fi

if [ "${PLUGDOCK_FUZZ_NO_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh --fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUGDOCK_FUZZ=ON >/dev/null
  cmake --build "$build" -j 4 --target "${targets[@]/#/fuzz_}"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

campaign() {
  local target="$1"
  local corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  "$build/tests/fuzz/fuzz_$target" "$corpus" "$stored/$target" \
      -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || true
}

echo "== campaigns: ${#targets[@]} targets, $runs executions or $seconds s each, $parallel at a time"
running=0
for target in "${targets[@]}"; do
  campaign "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

printf '\n%-20s %12s %8s %8s %8s  %s\n' target executions cov features seconds findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  [ -n "$executions" ] || executions="$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  features="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  time="$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || true)"
  found="$(find "$build/findings/$target" -type f | wc -l)"
  printf '%-20s %12s %8s %8s %8s  %s\n' "$target" "${executions:-?}" "${cov:-?}" "${features:-?}" "${time:-?}" "$found"
  find "$build/findings/$target" -type f -printf '    %p\n'
done
