#!/usr/bin/env bash
# Runs the CI command (.ci/run) N times, each in a fresh clone of this checkout's HEAD, the way CI
# runs it (CI=true, no input), on 2 pinned cores with 2 busy loops on the same cores, and reports
# every failure with its output, the time of each run and the load beside it.
# Usage: scripts/ci-stress.sh [-n RUNS] [-c CORES] [--cold] [--keep] [-- CTEST-ARGS...]
#   -n RUNS    how many runs (default 3)
#   -c CORES   the cores to pin to, as taskset takes them (default 0,1)
#   --cold     no compiler cache (CCACHE_DISABLE=1), as on a fresh CI machine
#   --keep     keep the clones (default: a passing run's clone is removed)
#   CTEST-ARGS passed on to ctest, e.g. -- -L unit   or   -- -R 'e2e\.RunCommand'
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

runs=3 cores=0,1 cold=0 keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    -c) cores="$2"; shift 2 ;;
    --cold) cold=1; shift ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d /tmp/plugdock-ci-stress.XXXXXX)"
busy=()
stop_busy() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT

# The output of each failed CTest entry (--output-on-failure prints it after the entry's line), and
# the summary; a failure before CTest (install, configure, build) shows the end of the log.
report_failure() {
  local log="$1"
  if grep -q '^== CTest' "$log"; then
    awk '/Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)/ { show = 1 }
         /^ *Start +[0-9]+: / { show = 0 }
         show' "$log" | sed 's/^/    /'
    sed -n '/tests passed, /,$p' "$log" | sed 's/^/    /'
  else
    tail -60 "$log" | sed 's/^/    /'
  fi
}

# A Wine server outlives its last program by a few seconds and then writes its prefix's registry, so
# a clone is removed only once the servers of its prefixes have ended.
remove_clone() {
  local prefix
  for prefix in "$1"/build/*/windows/wineprefix*/; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" timeout 60 /usr/lib/wine/wineserver -w || true
  done
  rm -rf "$1"
}

failed=0
summary=()
for ((run = 1; run <= runs; run++)); do
  clone="$work/run-$run"
  git clone --quiet --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout --quiet "$(git -C "$root" rev-parse HEAD)"

  for _ in 1 2; do
    taskset -c "$cores" bash -c 'while :; do :; done' &
    busy+=("$!")
  done

  log="$work/run-$run.log"
  env_extra=(CI=true)
  [ "$cold" = 1 ] && env_extra+=(CCACHE_DISABLE=1)
  started=$(date +%s)
  status=0
  (cd "$clone" && env "${env_extra[@]}" taskset -c "$cores" bash .ci/run "$@" </dev/null >"$log" 2>&1) || status=$?
  seconds=$(( $(date +%s) - started ))
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  stop_busy

  line="run $run: exit $status after $((seconds / 60)) min $((seconds % 60)) s, load average at the end $load, log $log"
  summary+=("$line")
  echo "$line"
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    report_failure "$log"
  elif [ "$keep" = 0 ]; then
    remove_clone "$clone"
  fi
done

echo "== $((runs - failed)) of $runs runs passed on cores $cores beside 2 busy loops$([ "$cold" = 1 ] && echo ', no compiler cache')"
printf '%s\n' "${summary[@]}"
[ "$failed" -eq 0 ]
