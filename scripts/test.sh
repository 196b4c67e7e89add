#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite headless:
# once in a normal build, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
supp="$PWD/tests/sanitizers"

echo "== normal build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure --no-tests=error

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --no-tests=error

if ctest --test-dir build -N -L thread | grep -q 'Total Tests: [1-9]'; then
  echo "== ThreadSanitizer (threaded tests)"
  scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_SANITIZE=thread
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure --no-tests=error -L thread
fi
