#!/usr/bin/env bash
# Builds Plug Dock for the demo and starts it against a local demo download host: HTTPS on
# loopback, a catalogue with the maker's three products, signed installers, mascots, a notice and
# an update offer (scripts/demo-session.sh). The program's user folders are build/demo/home.
# Without a display it runs under Xvfb, saves build/screenshot.png once the page reports itself
# ready and closes again; it fails when the program ends first or the page never gets ready.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
. scripts/local-host.env
build="$root/build/demo"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUGDOCK_BUILD_TESTS=OFF \
      -DPLUGDOCK_DOWNLOAD_HOST="$PLUGDOCK_LOCAL_HOST" -DPLUGDOCK_DOWNLOAD_PORT="$PLUGDOCK_LOCAL_PORT" \
      -DPLUGDOCK_PAGE_PROBE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target PlugDock

# The demo's certificate authority is made for this run and trusted inside a private mount
# namespace only; the machine's own trust store does not change.
exec env PLUGDOCK_KEEP_SYSTEM_TRUST=1 bash tests/support/run-isolated.sh \
  bash scripts/demo-session.sh "$build/app/PlugDock" "$root/build/demo"
