#!/usr/bin/env bash
# Runs bench_window against the real main window on an X server of its own
# (Xvfb), and prints per fall step instructions (callgrind), allocations and
# X round trips, the pace per level against the design's floor, pushes to
# the display server per second and the server's CPU on X11 and on weston
# (nested in the Xvfb), key press to pixels, idle CPU and wakeups, and
# start-up to the first frame against a bare Qt window with a menu bar.
# Usage: bench/run-window-bench.sh [build folder]   (default: build)
# BENCH_DISPLAY: the X display number to use (default: a free one from 130).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build}/bench/bench_window
[ -x "$bench" ] || { echo "run-window-bench: $bench not built (scripts/build.sh build)" >&2; exit 1; }

display=
for n in ${BENCH_DISPLAY:-$(seq 130 199)}; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "run-window-bench: no free X display" >&2; exit 1; }
work=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
weston=
trap 'kill $weston $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb BRIXEL_REGISTRY_FILE=$work/registry.reg
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

quiet() { grep -v '^QStandardPaths' || true; }

echo "== fall steps through the real window (one flush per tick)"
"$bench" steps 2000 2>&1 | quiet
if command -v valgrind >/dev/null; then
  echo "== instructions per fall step, Qt and the X connection included (callgrind)"
  for level in 0 30; do
    valgrind --tool=callgrind --collect-atstart=no '--toggle-collect=*RunTicks*' \
      --callgrind-out-file="$work/steps.out" "$bench" steps 1000 "$level" >"$work/steps.log" 2>&1
    steps=$(awk -v l="$level" '$1 == l { print $2 }' "$work/steps.log")
    # Qt may start a helper process on the way (D-Bus); the program's own
    # count is the largest.
    total=$(grep -o 'Collected : [0-9]*' "$work/steps.log" | awk '{ print $3 }' | sort -n | tail -n 1)
    echo "level $level: $((total / steps)) instructions per fall step ($total over $steps steps)"
  done
fi

echo "== pace: median time per tick against the level's delay, with the real worker, and"
echo "   the design's floor (the same hand-over and sleep doing no work) in the same run"
"$bench" pace 60 2>&1 | quiet

echo "== pushes to the display server per second with the real worker, X11 (Xvfb)"
BENCH_SERVER_PID=$xvfb "$bench" presents 5 23 30 2>&1 | quiet | grep -v '^bench-mark'
if command -v weston >/dev/null; then
  echo "== the same on weston's desktop shell, nested in the Xvfb; commits counted off the protocol"
  export XDG_RUNTIME_DIR=$work/xdg
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --shell=desktop-shell.so --use-pixman --width=640 --height=480 \
    --idle-time=0 --socket=brixel-bench >"$work/weston.log" 2>&1 &
  weston=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/brixel-bench" ] && break; sleep 0.1; done
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=brixel-bench WAYLAND_DEBUG=client BENCH_SERVER_PID=$weston \
    "$bench" presents 5 23 30 >"$work/presents.out" 2>"$work/presents.err" || true
  grep -v '^bench-mark' "$work/presents.out" | sed 's/server CPU %/weston CPU %/'
  for level in 23 30; do
    seconds=$(awk -v l="$level" '$1 == "level" && $2 == l { print $4 }' "$work/presents.out")
    awk -v l="$level" -v s="$seconds" '
      $0 == "bench-mark begin " l { on = 1 } $0 == "bench-mark end " l { on = 0 }
      on && /wl_surface@[0-9]+\.commit\(/ { n++ }
      END { printf "level %s: %.1f wl_surface commits per second\n", l, n / s }' "$work/presents.err"
  done
  kill "$weston" 2>/dev/null || true
  wait "$weston" 2>/dev/null || true
  weston=
fi

echo "== key press to pixels handed to the display server, level 0, real worker (X11)"
"$bench" keys 40 2>&1 | quiet

echo "== an idle and a paused game"
"$bench" idle 5 2>&1 | quiet

echo "== start-up to the first frame, against a bare window with a menu bar"
runs=${STARTUP_RUNS:-11}
: >"$work/game.times"
: >"$work/bare.times"
for _ in $(seq "$runs"); do
  for mode in game bare; do
    arg=startup
    [ "$mode" = bare ] && arg=bare
    start=$(date +%s%N)
    "$bench" "$arg" >/dev/null 2>&1
    echo $(( ($(date +%s%N) - start) / 1000 )) >>"$work/$mode.times"
  done
done
median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
game=$(median "$work/game.times")
bare=$(median "$work/bare.times")
awk -v g="$game" -v b="$bare" -v n="$runs" \
  'BEGIN { printf "median of %d interleaved runs: game %.1f ms, bare %.1f ms, ratio %.3f\n", n, g / 1000, b / 1000, g / b }'
if command -v valgrind >/dev/null; then
  for arg in startup bare; do
    valgrind --tool=callgrind --callgrind-out-file="$work/$arg.out" "$bench" "$arg" >"$work/$arg.log" 2>&1 || true
  done
  gi=$(grep -o 'Collected : [0-9]*' "$work/startup.log" | awk '{ print $3 }' | sort -n | tail -n 1)
  bi=$(grep -o 'Collected : [0-9]*' "$work/bare.log" | awk '{ print $3 }' | sort -n | tail -n 1)
  awk -v g="$gi" -v b="$bi" 'BEGIN { printf "instructions: game %d, bare %d, ratio %.3f\n", g, b, g / b }'
fi
