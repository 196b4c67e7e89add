#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite headless:
# once in a normal build, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded tests once more under ThreadSanitizer.
#
#   scripts/test.sh [STEP...]
#
# Steps, all of them by default, in this order: format, build (the normal
# build and every ctest program), install (the install layout and desktop
# files), e2e (the real program), fuzz, wine (the settings store's registry
# tests under Wine), windows (the Windows program: cross build, its tests
# under Wine, the real exe, the installer; scripts/test-windows.sh), web
# (the core's tests built with Emscripten and run under node, and the page
# in headless Chromium; scripts/test-web.sh), asan, tsan. The windows step runs the registry tests
# too, so wine runs them only without it. The build folders go under
# $BRIXEL_BUILD_ROOT (default: the source tree).
set -euo pipefail
cd "$(dirname "$0")/.."

all=(format build install e2e fuzz wine windows web asan tsan)
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=("${all[@]}")
want() { [[ " ${steps[*]} " == *" $1 "* ]]; }
for s in "${steps[@]}"; do
  [[ " ${all[*]} " == *" $s "* ]] || { echo "test: unknown step '$s' (steps: ${all[*]})" >&2; exit 2; }
done

groups=(build)
want format || want install || want e2e && groups+=(test)
want fuzz && groups+=(fuzz)
want wine || want windows && groups+=(windows)
want web && groups+=(web)
scripts/install-deps.sh "${groups[@]}"

root=${BRIXEL_BUILD_ROOT:-.}
build=$root/build
export QT_QPA_PLATFORM=offscreen
supp="$PWD/tests/sanitizers"

if want format; then
  echo "== source format"
  scripts/check-format.sh
fi

# The later steps use the normal build too.
if want build || want install || want e2e; then
  echo "== normal build"
  scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release
fi
if want build; then
  ctest --test-dir "$build" --output-on-failure --no-tests=error
fi

if want install; then
  echo "== install layout and desktop files"
  prefix=$(mktemp -d)
  cmake --install "$build" --prefix "$prefix" >/dev/null
  test -x "$prefix/bin/brixel" && test -f "$prefix/lib/brixel/help.htm" && test -x "$prefix/lib/brixel/brixel"
  "$prefix/bin/brixel" --version | grep -qx "Brixel 1.1.0.0"
  test -f "$prefix/share/applications/io.github.pellamor.Brixel.desktop"
  test -f "$prefix/share/metainfo/io.github.pellamor.Brixel.metainfo.xml"
  test -f "$prefix/share/icons/hicolor/48x48/apps/io.github.pellamor.Brixel.png"
  test -f "$prefix/share/icons/hicolor/scalable/apps/io.github.pellamor.Brixel.svg"
  rm -rf "$prefix"
  scripts/validate-desktop-files.sh
fi

if want e2e; then
  echo "== the real program: bare X server, openbox, weston"
  QT_QPA_PLATFORM=xcb scripts/e2e.sh "$build/shell/brixel"
fi

if want fuzz; then
  echo "== settings store: the text model fuzzed"
  scripts/fuzz-registry-text.sh 60
fi
if want wine && ! want windows; then
  echo "== settings store: the Windows registry under Wine"
  scripts/test-registry-wine.sh
fi
if want windows; then
  echo "== the Windows program under Wine (the registry tests included)"
  scripts/test-windows.sh
fi

if want web; then
  echo "== the core built with Emscripten, its tests under node; the page in headless Chromium"
  scripts/test-web.sh
fi

if want asan; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
  scripts/build.sh "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=address
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$supp/asan.supp" \
  LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error
fi

if want tsan; then
  echo "== ThreadSanitizer (threaded tests)"
  scripts/build.sh "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=thread
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
    ctest --test-dir "$root/build-tsan" --output-on-failure --no-tests=error -L thread
fi
