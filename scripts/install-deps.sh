#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine lacks to build, run and test Plug Dock.
# Idempotent: packages already present are not touched, so a second run takes a second.
# Usage: install-deps.sh [--fuzz]   (--fuzz: also clang and libFuzzer, for scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  # build
  cmake g++ pkg-config ccache
  juce-modules-source
  libwebkit2gtk-4.0-dev libgtk-3-dev libglib2.0-dev
  libcurl4-gnutls-dev libssl-dev
  googletest libgtest-dev
  # signed fixtures and the local download host
  openssl osslsigncode python3 faketime curl util-linux iproute2
  # Windows cross-check
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64
  # the real program under a real X server
  xvfb xdotool imagemagick x11-utils xauth fonts-dejavu-core openbox
  # the Windows program's icon, drawn from the logo (rsvg-convert) and packed by ImageMagick
  librsvg2-bin
  # the stacks of a program that does not end when a test closes it
  gdb
  # writes broken off at a chosen system call, and the order of a write's system calls; a private
  # session bus for the stand-in file manager
  strace dbus-daemon
  # page build, and the page tests' browser (driven by npm playwright-core)
  nodejs npm chromium
)

if [ "${1:-}" = --fuzz ]; then
  debian_packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# node and npm may come from elsewhere than Debian on a prepared machine; keep what is there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
filtered=(); for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done

if [ ${#filtered[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${filtered[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${filtered[@]}" >/dev/null
fi

# Page build and page tests come from the npm registry, pinned by the committed lock file. This is
# the one place they are installed; the build only checks that they are there and current.
if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi

# The WebView2 SDK for the Windows build, from NuGet, pinned with its hash (build/nuget).
bash scripts/install-webview2-sdk.sh >/dev/null
