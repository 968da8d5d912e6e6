#!/usr/bin/env bash
# Builds and starts Plug Dock. Without a display it runs under Xvfb and saves a screenshot
# to build/screenshot.png after a few seconds, then closes the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
build="$root/build/release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUGDOCK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target PlugDock
app="$build/app/PlugDock"

if [ -n "${DISPLAY:-}" ]; then
  exec "$app"
fi

display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$app_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$app" &
app_pid=$!
sleep "${PLUGDOCK_SCREENSHOT_DELAY:-6}"
DISPLAY="$display" import -window root "$root/build/screenshot.png"
echo "Plug Dock ran under Xvfb; screenshot: build/screenshot.png"
