#!/usr/bin/env bash
# One demo run: lays out the demo site and fresh user folders, serves it on the local port the demo build has compiled in,
# seeds one installed user copy (an older Bromvex 2, so it shows an update) and runs the program.
# Ending the program ends the host. Runs inside tests/support/run-isolated.sh, whose CA it uses.
# Usage: demo-session.sh PROGRAM DEMO-FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
app="$1" demo="$2"
. "$root/scripts/local-host.env"

site="$demo/site"
home="$demo/home"
# Every run starts from the same demo: a fresh site and fresh user folders.
rm -rf "$site" "$home"
mkdir -p "$site" "$home"
python3 "$root/tests/support/make-demo-site.py" "$site" "https://$PLUGDOCK_LOCAL_HOST:$PLUGDOCK_LOCAL_PORT" \
  "$PLUGDOCK_TEST_TLS_DIR"

python3 "$root/tests/host/download_host.py" --tls-dir "$PLUGDOCK_TEST_TLS_DIR" --state-dir "$site" \
  --port "$PLUGDOCK_LOCAL_PORT" --log "$site/host.log" &
host=$!
xvfb=""
# Ends the host, and Xvfb when there is one, and waits for the host: a signal sent is not a port closed.
stop() {
  kill "$host" ${xvfb:+"$xvfb"} 2>/dev/null || true
  wait "$host" 2>/dev/null || true
}
trap stop EXIT
while [ ! -s "$site/port" ]; do
  if ! kill -0 "$host" 2>/dev/null; then
    echo "The demo host could not listen on 127.0.0.1:$PLUGDOCK_LOCAL_PORT (in use?); see $site/host.log" >&2
    exit 1
  fi
  sleep 0.1
done

bundle="$home/.vst3/Bromvex 2.vst3/Contents"
mkdir -p "$bundle"
cat > "$bundle/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.vanto-audio.bromvex2</string>
  <key>CFBundleShortVersionString</key><string>2.0.3</string>
</dict></plist>
PLIST

export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
unset XDG_DOWNLOAD_DIR
if [ -n "${DISPLAY:-}" ]; then
  "$app"
  exit 0
fi

# No display: a virtual one, a screenshot once the page reports itself ready (through the demo
# build's page probe), then close. The program ending first, or a page not ready within the bound
# (PLUGDOCK_READY_TIMEOUT seconds), fails the run without a screenshot.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r number <&3
export DISPLAY=":$number"
screenshot="$(dirname "$demo")/screenshot.png"
probe="$demo/probe"
rm -rf "$probe" "$screenshot"
mkdir -p "$probe"
PLUGDOCK_PAGE_PROBE="$probe" "$app" &
program=$!
ready=0
python3 "$root/scripts/wait-for-page.py" "$probe" "$program" "${PLUGDOCK_READY_TIMEOUT:-300}" \
  "$XDG_DATA_HOME/VANTO/Plug Dock" || ready=$?
[ "$ready" = 0 ] && import -window root "$screenshot"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ "$ready" = 0 ] || exit 1
echo "Plug Dock ran under Xvfb against the demo host; screenshot: $screenshot"
