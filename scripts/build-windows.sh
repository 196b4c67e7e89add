#!/usr/bin/env bash
# Cross-builds the Windows program, its tests and its downloads' inputs with
# MinGW-w64 into one build folder, warnings as errors (the toolchain file
# sets -Werror): scripts/build-windows.sh [DIR] [TARGET...]
#
# DIR defaults to $BRIXEL_BUILD_ROOT/build-windows (the source tree's
# build-windows); TARGETs default to all. BRIXEL_JOBS: parallel jobs (2).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-${BRIXEL_BUILD_ROOT:-.}/build-windows}
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
grep -q -- '-Werror' "$out/CMakeCache.txt" || {
  echo "build-windows: $out does not treat warnings as errors" >&2
  exit 1
}
cmake --build "$out" --parallel "${BRIXEL_JOBS:-2}" "${targets[@]}"
