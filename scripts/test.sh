#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite headless:
# once in a normal build, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

echo "== source format"
scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
supp="$PWD/tests/sanitizers"

echo "== normal build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure --no-tests=error

echo "== install layout and desktop files"
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix" >/dev/null
test -x "$prefix/bin/brixel" && test -f "$prefix/lib/brixel/help.htm" && test -x "$prefix/lib/brixel/brixel"
"$prefix/bin/brixel" --version | grep -qx "Brixel 1.1.0.0"
test -f "$prefix/share/applications/io.github.pellamor.Brixel.desktop"
test -f "$prefix/share/metainfo/io.github.pellamor.Brixel.metainfo.xml"
test -f "$prefix/share/icons/hicolor/48x48/apps/io.github.pellamor.Brixel.png"
test -f "$prefix/share/icons/hicolor/scalable/apps/io.github.pellamor.Brixel.svg"
rm -rf "$prefix"
scripts/validate-desktop-files.sh

echo "== the real program: bare X server, openbox, weston"
QT_QPA_PLATFORM=xcb scripts/e2e.sh build/shell/brixel

echo "== settings store: the text model fuzzed, the Windows registry under Wine"
scripts/fuzz-registry-text.sh 60
scripts/test-registry-wine.sh

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --no-tests=error

echo "== ThreadSanitizer (threaded tests)"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -L thread
