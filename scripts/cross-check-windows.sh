#!/usr/bin/env bash
# Cross-compiles the Windows side of the platform layer with mingw-w64 (-Werror) and runs its
# smoke program under wine64. Usage: scripts/cross-check-windows.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/windows}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"   # wine needs an absolute prefix path

cxx=x86_64-w64-mingw32-g++-posix
flags=(-std=c++17 -Wall -Wextra -Werror -O1 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
       -D_WIN32_WINNT=0x0A00 -I "$root")
libs=(-static -lwintrust -lcrypt32 -lbcrypt -lshell32 -lole32 -ladvapi32 -luuid)

sources=("$root"/platform/windows/*.cpp "$root"/platform/windows/smoke/*.cpp)
echo "cross-compiling ${#sources[@]} Windows sources with $cxx"
objects=()
for src in "${sources[@]}"; do
  obj="$out/$(basename "${src%.cpp}").o"
  "$cxx" "${flags[@]}" -c "$src" -o "$obj"
  objects+=("$obj")
done
"$cxx" -o "$out/platform-smoke.exe" "${objects[@]}" "${libs[@]}"

if [ "${PLUGDOCK_SKIP_WINE:-0}" = 1 ]; then
  echo "wine64 run skipped"
  exit 0
fi

wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEPREFIX="$out/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  timeout 120 /usr/lib/wine/wineserver -w || true
fi
# A signed and an unsigned program for the code-signature checks (Wine's trust verdict is not
# judged, only that reading the signer works and nothing crashes).
signing="$out/code-signing"
rm -rf "$signing" && mkdir -p "$signing"
python3 "$root/tests/support/make-test-pe.py" pe32plus "$signing/unsigned.exe"
bash "$root/tests/support/make-test-ca.sh" "$signing/ca" >/dev/null
bash "$root/tests/support/sign-with-vanto.sh" "$signing/unsigned.exe" "$signing/signed.exe" "$signing/ca"
export PLUGDOCK_SMOKE_SIGNED="Z:${signing//\//\\}\\signed.exe" PLUGDOCK_SMOKE_UNSIGNED="Z:${signing//\//\\}\\unsigned.exe"

# The smoke program's own checks decide the outcome; its output names each one.
set +e
timeout 300 "$wine" "$out/platform-smoke.exe" 2>/dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
set -e
exit "$status"
