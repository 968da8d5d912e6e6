#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, builds the program and the tests with
# AddressSanitizer and UBSan (and, in build/asan/windows, the services and their tests for Windows
# with mingw-w64), then runs CTest: unit tests, the local HTTPS download host, the real program
# under Xvfb, and the Windows tests (services and platform layer) under wine64.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

# PLUGDOCK_JOBS limits build and test parallelism where several checkouts share one machine.
jobs="${PLUGDOCK_JOBS:-$(nproc)}"
# A version manager's `python3` is often a shell shim that costs about half a second per start, and
# the test run starts hundreds of Python programs (one per Windows test case): the run calls the
# interpreter the shim stands for.
python_bin="$(python3 -c 'import os, sys; print(os.path.dirname(sys.executable))')"
[ -n "$python_bin" ] && export PATH="$python_bin:$PATH"
build="$root/build/asan"
. scripts/local-host.env
# A test build: the program's download host is the local HTTPS host that the end-to-end tests run.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUGDOCK_SANITIZE=ON -DPLUGDOCK_QUICK_BUILD=ON \
      -DPLUGDOCK_DOWNLOAD_HOST="$PLUGDOCK_LOCAL_HOST" -DPLUGDOCK_DOWNLOAD_PORT="$PLUGDOCK_LOCAL_PORT" \
      -DPLUGDOCK_PAGE_PROBE=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== CTest"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
bash tests/support/run-isolated.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
