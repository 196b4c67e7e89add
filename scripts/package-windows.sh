#!/usr/bin/env bash
# Builds the Windows downloads into dist/: the installer
# (Brixel-VERSION-win64-setup.exe) and the portable zip of the program and
# its help page (Brixel-VERSION-win64.zip), cross-building the program first.
# The version is CMake's project().
#
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
out=${BRIXEL_BUILD_ROOT:-.}/build-windows
scripts/build-windows.sh "$out" brixel packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
mkdir -p dist
for file in "Brixel-$version-win64-setup.exe" "Brixel-$version-win64.zip"; do
  cp "$out/dist/$file" dist/
  echo "dist/$file: $(stat -c %s "dist/$file") bytes"
done
