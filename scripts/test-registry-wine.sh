#!/usr/bin/env bash
# The registry tests alone: cross-builds the registry accessor's Windows half
# and RegInfo into their test program (the cross build's
# test_registry_windows) and runs it under wine64 through ctest, in a Wine
# prefix of its own that is removed afterwards (scripts/wine-run.sh). When
# Wine cannot start, it fails: a Windows build that is not tested is not
# skipped quietly. scripts/test-windows.sh runs the same test with the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
out=${BRIXEL_BUILD_ROOT:-.}/build-windows
scripts/build-windows.sh "$out" test_registry_windows
ctest --test-dir "$out" -R '^test_registry_windows$' --output-on-failure --no-tests=error
