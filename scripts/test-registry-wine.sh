#!/usr/bin/env bash
# Cross-compiles the registry accessor's Windows half and RegInfo with
# MinGW-w64 into a console test program and runs it under 64-bit Wine, in a
# private Wine prefix that is removed afterwards. When Wine cannot start, it
# says so and fails: a Windows build that is not tested is not skipped quietly.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-mingw
mkdir -p "$out"
exe="$out/test_registry_windows.exe"
x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -Werror -static -Iplatform -Isettings \
  tests/wine/test_registry_windows.cpp platform/Registry.cpp settings/RegInfo.cpp \
  -ladvapi32 -o "$exe"

# Debian's wine64 package keeps its loader out of PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "wine: no wine64 loader (package wine64); cannot test the Windows registry" >&2
  exit 1
fi
server=$(dirname "$wine")/wineserver64
[ -x "$server" ] || server=$(command -v wineserver || true)

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
cleanup() {
  [ -n "$server" ] && "$server" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

if ! timeout 300 "$wine" wineboot --init >"$out/wineboot.log" 2>&1; then
  cat "$out/wineboot.log" >&2
  echo "wine: Wine cannot start on this machine; the Windows registry is not tested" >&2
  exit 1
fi
timeout 120 "$wine" "$exe" | tee "$out/test_registry_windows.log"
grep -Eq '^[0-9]+ passed, 0 failed' "$out/test_registry_windows.log"
