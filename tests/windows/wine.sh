#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64, in the Wine prefix of that build tree
# (made on first use; concurrent callers wait for the one that makes it).
# Usage: tests/windows/wine.sh PREFIX-FOLDER PROGRAM.exe [ARGS...]
# A prefix is made for the null graphics driver unless PLUGDOCK_WINE_GRAPHICS names another
# (x11: windows on $DISPLAY). A program that crashes gets Wine's backtrace on standard error and
# ends: the crash dialog, which nobody would ever close here, is turned off.
set -euo pipefail
prefix="$1"; shift
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.plugdock-ready-2" ]; then
    rm -rf "$prefix"
    timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
    # No X display here: the null graphics driver still gives the hidden windows that carry
    # JUCE's message queue.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "${PLUGDOCK_WINE_GRAPHICS:-null}" /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    timeout 120 /usr/lib/wine/wineserver -w || true
    touch "$prefix/.plugdock-ready-2"
  fi
) 9>"$prefix.lock"

"$wine" "$@" | tr -d '\r'
exit "${PIPESTATUS[0]}"
