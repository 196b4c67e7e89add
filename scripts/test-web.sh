#!/usr/bin/env bash
# The game as a web page builds it, with Debian's Emscripten, in phases:
#
#   core   the core's doctest programs (our platform layer, the engine, the
#          control, the registry's text model) built single-threaded with
#          Emscripten, warnings as errors, and run by ctest, each program
#          under node: the core behaves under clang 14 and WebAssembly as it
#          does natively.
#   page   the site as scripts/build-web.sh builds it, served on 127.0.0.1
#          and played in headless Chromium through ChromeDriver
#          (tests/web/test_page.py, Debian's python3-selenium): the frame
#          and the three looks pixel for pixel as the Linux build's
#          off-screen pictures at 1x, 1.25x, 1.5x and 2x
#          (tests/tools/frame_picture; the panel's text left out), the
#          canvas's size at 2x, the frame drawn anew when the ratio changes
#          under the page; the menus' ARIA roles, mouse and keyboard (F10,
#          arrows, Enter, Esc); New Game and the keys; Esc and the pause
#          banner; Alt, which drops and keeps the focus; the keys back with
#          the game after a menu or a dialog; More... disabled in a game;
#          File, Exit; the pause while the page is hidden or without the
#          focus; Options stored in the browser's storage and read back
#          after a reload, Cancel and Esc storing nothing, values out of
#          range; storage that is full or turned off; Help, About; the
#          exception box with brixel.wasm missing or corrupt. About a
#          minute once built. What a page load needs, the help page and the
#          images aside, must stay within 160,000 bytes gzipped.
#   twice  the site built a second time from a copy of the tree in a deeper
#          folder: every file the same bytes (scripts/same-bytes.sh says
#          where not), so that dist/SHA256SUMS ties the site to its source.
#
#   scripts/test-web.sh [PHASE...]   (default: all)
#
# The core's build goes to $BRIXEL_BUILD_ROOT/build-web-tests (default: the
# source tree); its flags are the top-level CMakeLists.txt's for Emscripten
# (cmake/emscripten.cmake). The page's site goes to build-web/site there,
# the Linux build it takes its pictures from to build, and the pictures of
# a failing comparison to build-web/test-page-shots. BRIXEL_JOBS: parallel
# jobs (2).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/phases.sh test-web core page twice
phases_chosen "$@"
# The page's pictures come from the Linux build, which needs Qt.
if want page; then scripts/install-deps.sh web build; else scripts/install-deps.sh web; fi

root=${BRIXEL_BUILD_ROOT:-.}
core=$root/build-web-tests
work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-web.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------------------
if want core; then
  phase core "the core's tests built with Emscripten, run under node"
  echo "test-web: $(em++ --version | sed -n 1p), node $(node --version)"
  # Warnings as errors here, where CI stops on one, and not in
  # cmake/emscripten.cmake, which the browser front end's build takes too.
  # emcmake says it passes its own test emulator (node with a flag node 20
  # refuses); cmake/emscripten.cmake puts ours in its place.
  emcmake cmake -S . -B "$core" -G Ninja -DBRIXEL_QT=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-Werror >/dev/null
  cmake --build "$core" --parallel "${BRIXEL_JOBS:-2}"
  ctest --test-dir "$core" --output-on-failure --no-tests=error
fi

# ---------------------------------------------------------------------------
if want page; then
  phase page "the page in headless Chromium, served from 127.0.0.1"
  site=$root/build-web/site
  scripts/build-web.sh "$site"
  linux=$root/build
  if [ ! -f "$linux/CMakeCache.txt" ]; then
    cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$linux" --parallel "${BRIXEL_JOBS:-2}" --target frame_picture
  for scale in 1 1.25 1.5 2; do
    mkdir -p "$work/reference/$scale"
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale "$linux/tests/frame_picture" \
      "$work/reference/$scale" >/dev/null 2>"$work/frame_picture.log" ||
      { cat "$work/frame_picture.log" >&2; echo "test-web: no reference pictures at ${scale}x" >&2; exit 1; }
  done
  echo "test-web: $(/usr/lib/chromium/chromium --version 2>/dev/null || chromium --version)"
  # Debian's Python, which has Selenium and PIL; another python3 may come
  # first on PATH.
  load=$(scripts/web-load-size.sh "$site")
  [ "$load" -le 160000 ] ||
    { echo "test-web: a page load is $load bytes gzipped, more than 160,000" >&2; exit 1; }
  echo "test-web: a page load is $load bytes gzipped"
  BRIXEL_WEB_SITE=$site BRIXEL_WEB_REFERENCE=$work/reference \
    BRIXEL_WEB_SHOTS=$root/build-web/test-page-shots \
    /usr/bin/python3 tests/web/test_page.py
fi

# ---------------------------------------------------------------------------
if want twice; then
  phase twice "the site built again from a copy of the tree in a deeper folder"
  site=$root/build-web/site
  [ -f "$site/index.html" ] || scripts/build-web.sh "$site"
  again=$work/a/second/build/in/a/much/deeper/folder
  mkdir -p "$again"
  scripts/copy-tree.sh "$again/source" "$root"
  (cd "$again/source" && BRIXEL_BUILD_ROOT=$again scripts/build-web.sh "$again/site")
  scripts/same-bytes.sh "$site" "$again/site"
fi

phases_done
