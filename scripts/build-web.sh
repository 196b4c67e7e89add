#!/usr/bin/env bash
# Builds Brixel for the browser with Debian's emscripten, single-threaded,
# and puts the site together in dist/web: index.html, page.js and page.css,
# brixel.js and brixel.wasm (the game), the help page, the icons and the web
# app manifest. Any static host serves it as it is, with no special headers;
# scripts/serve-web.sh serves it here.
#
#   scripts/build-web.sh [OUT]     (default: dist/web)
#
# The build folder is $BRIXEL_BUILD_ROOT/build-web (default: the source
# tree's build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
out=${1:-dist/web}
build=${BRIXEL_BUILD_ROOT:-.}/build-web
# These machines' node is not Debian's: emscripten's own tools find their
# modules in Debian's folder only when told.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIXEL_QT=OFF \
    -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --parallel "${BRIXEL_JOBS:-2}" --target brixel_web
# Made anew, so that no file of an older build stays among the downloads.
rm -rf "$out"
mkdir -p "$out"
files=(index.html page.js page.css brixel.js brixel.wasm help.htm manifest.webmanifest
       brixel.svg brixel-32.png brixel-256.png)
for f in "${files[@]}"; do
  cp "$build/web/$f" "$out/$f"
done
# The site's files are downloads too: their lines in dist/SHA256SUMS.
if [[ $(realpath "$out") == $(realpath -m dist)/* ]]; then
  scripts/write-sums.sh "${files[@]/#/$out/}"
fi
echo "build-web: $out: a page load is $(scripts/web-load-size.sh "$out") bytes gzipped"
