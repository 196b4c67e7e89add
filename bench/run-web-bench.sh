#!/usr/bin/env bash
# The browser front end's figures in headless Chromium (bench/web_bench.py):
#
#   - the pace at levels 0, 19 and 25 against the designed one (the level's
#     delay per tick: 100, 5 and 1 ms; a tick at level 25 is 3 fall steps),
#     from the game's fall steps counted with the page's clock;
#   - key press to picture: from a keydown (Left, Right) to the animation
#     frame whose picture has the figure moved, in frames and ms.
#
#   bench/run-web-bench.sh [SECONDS]   (per level; default 20)
#
# It builds the page's program with the bench's counts
# (-DBRIXEL_WEB_BENCH=ON, web/CMakeLists.txt) in
# $BRIXEL_BUILD_ROOT/build-web-bench, never the site that ships, and serves
# it on 127.0.0.1. Figures only: nothing here passes or fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
seconds=${1:-20}
bench=${BRIXEL_BUILD_ROOT:-.}/build-web-bench
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$bench/build-web/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$bench/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIXEL_QT=OFF \
    -DBUILD_TESTING=OFF -DBRIXEL_WEB_BENCH=ON >/dev/null
fi
# build-web.sh builds in $BRIXEL_BUILD_ROOT/build-web, configured above
# with the bench's option, and puts the site together as it ships.
BRIXEL_BUILD_ROOT=$bench scripts/build-web.sh "$bench/site"
echo "bench: $(/usr/lib/chromium/chromium --version 2>/dev/null || chromium --version)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
# Debian's Python, which has Selenium; another python3 may come first.
exec /usr/bin/python3 bench/web_bench.py "$bench/site" "$seconds"
