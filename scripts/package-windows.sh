#!/usr/bin/env bash
# Builds the Windows downloads into dist/: the installer
# (Brixel-VERSION-win64-setup.exe) and the portable zip of the program and
# its help page (Brixel-VERSION-win64.zip), cross-building the program first,
# and writes their lines in dist/SHA256SUMS. The version is CMake's
# project(). Both are the same bytes in every build of one commit; the time
# their files carry is the last commit's, or SOURCE_DATE_EPOCH when set.
#
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
out=${BRIXEL_BUILD_ROOT:-.}/build-windows
scripts/build-windows.sh "$out" brixel packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
mkdir -p dist
files=("Brixel-$version-win64-setup.exe" "Brixel-$version-win64.zip")
for file in "${files[@]}"; do
  cp "$out/dist/$file" dist/
  echo "dist/$file: $(stat -c %s "dist/$file") bytes"
done
scripts/write-sums.sh "${files[@]/#/dist/}"
