#!/usr/bin/env bash
# The game as a web page builds it, with Debian's Emscripten, in phases:
#
#   core   the core's doctest programs (our platform layer, the engine, the
#          control, the registry's text model) built single-threaded with
#          Emscripten, warnings as errors, and run by ctest, each program
#          under node: the core behaves under clang 14 and WebAssembly as it
#          does natively.
#
#   scripts/test-web.sh [PHASE...]   (default: all)
#
# The core's build goes to $BRIXEL_BUILD_ROOT/build-web-tests (default: the
# source tree); its flags are the top-level CMakeLists.txt's for Emscripten
# (cmake/emscripten.cmake). BRIXEL_JOBS: parallel jobs (2).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web

all_phases=(core)
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")
for p in "${phases[@]}"; do
  [[ " ${all_phases[*]} " == *" $p "* ]] ||
    { echo "test-web: unknown phase '$p' (phases: ${all_phases[*]})" >&2; exit 2; }
done
want() { [[ " ${phases[*]} " == *" $1 "* ]]; }

root=${BRIXEL_BUILD_ROOT:-.}
core=$root/build-web-tests

timings=()
phase_start=$SECONDS
phase() {
  [ -z "${phase_name:-}" ] || timings+=("$phase_name $((SECONDS - phase_start)) s")
  phase_name=$1
  phase_start=$SECONDS
  echo "== $1: $2"
}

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

phase done "all"
(IFS=,; echo "test-web: phases took ${timings[*]}")
