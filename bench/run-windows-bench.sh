#!/usr/bin/env bash
# Figures of the Windows program. On these machines it runs under Wine, on
# an X server of its own (Xvfb) under openbox: Wine is not Windows, and every
# figure taken under it says so. Prints:
#   - the exe's size and the DLLs it imports (no Wine involved);
#   - start-up to the first complete frame, read off the X server by
#     bench_first_frame, under Wine from a cold start (no Wine server yet, as
#     after a fresh prefix) and a warm one (its server and desktop already
#     up, as Windows is before any program starts), beside the Linux build's
#     on the same display, medians of interleaved runs;
#   - CPU and wake-ups (context switches of its threads) of the program with
#     no game, from /proc, with the Wine server's beside it, and the Linux
#     build's;
#   - the pace at levels 0, 19 and 25 with the real window and worker, against
#     the design's floor (bench_win32 pace).
#
#   bench/run-windows-bench.sh
#
# Builds what it needs: the cross build in build-windows, the Linux build's
# program and bench_first_frame in build (under $BRIXEL_BUILD_ROOT).
# STARTUP_RUNS: runs of each start-up (default 7); IDLE_SECONDS (5);
# PACE_SECONDS: seconds of ticks per level (5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath "${BRIXEL_BUILD_ROOT:-.}")
out=$root/build-windows
linux=$root/build
scripts/build-windows.sh "$out" brixel bench_win32 >/dev/null
[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux" --parallel "${BRIXEL_JOBS:-2}" --target brixel frame_picture bench_first_frame >/dev/null
exe=$out/win32/Brixel.exe
first_frame=$linux/bench/bench_first_frame
runs=${STARTUP_RUNS:-7}
idle=${IDLE_SECONDS:-5}
note="(under Wine 8 on Linux, not Windows)"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "$work"/prefix*; do [ -d "$p" ] && WINEPREFIX=$p "$server" -k 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;control.exe=d"
export BRIXEL_REGISTRY_FILE=$work/registry.reg QT_QPA_PLATFORM=xcb

display=
for n in $(shuf -i 130-199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "run-windows-bench: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

template=$work/prefix-template
mkdir -p "$template"
WINEPREFIX=$template DISPLAY= "$wine" wineboot --init >/dev/null 2>&1
WINEPREFIX=$template "$server" -w
fresh_prefix() { # NAME: a copy of the prepared prefix
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp -a "$template/." "$work/$1/"
  echo "$work/$1"
}

echo "== the exe (no Wine involved)"
size=$(stat -c %s "$exe")
echo "Brixel.exe: $size bytes ($(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 * 100 }')% of 1 MiB)," \
  "static; imports:" $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')

echo "== start-up to the first complete frame, medians of $runs runs each (warm and Linux interleaved)"
QT_QPA_PLATFORM=offscreen "$linux/tests/frame_picture" "$work" >/dev/null 2>&1
convert "$work/empty.png" "rgb:$work/frame.rgb"
: >"$work/cold.times"
: >"$work/warm.times"
: >"$work/linux.times"
warm=$(fresh_prefix prefix-warm)
# Kept up between the runs, as a running Windows is.
WINEPREFIX=$warm "$server" -p
WINEPREFIX=$warm "$wine" cmd /c exit >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
  (cd "$(dirname "$exe")" && WINEPREFIX=$warm "$first_frame" "$work/frame.rgb" -- "$wine" Brixel.exe) \
    >>"$work/warm.times"
  "$first_frame" "$work/frame.rgb" -- "$linux/shell/brixel" 2>/dev/null >>"$work/linux.times"
done
# Each in a fresh copy of the prefix, whose Wine server is seen to end
# before the next: a cold start is all Wine has to do before any program.
for _ in $(seq "$runs"); do
  cold=$(fresh_prefix prefix-cold)
  (cd "$(dirname "$exe")" && WINEPREFIX=$cold "$first_frame" "$work/frame.rgb" -- "$wine" Brixel.exe) \
    >>"$work/cold.times"
  WINEPREFIX=$cold "$server" -k 2>/dev/null || true
  WINEPREFIX=$cold "$server" -w 2>/dev/null || true
done
median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "Windows build, cold Wine start: $(median "$work/cold.times") ms $note"
echo "Windows build, warm Wine start: $(median "$work/warm.times") ms $note"
echo "Linux build:                    $(median "$work/linux.times") ms (the same display)"

echo "== CPU and wake-ups with no game, over $idle s"
# The CPU time (the scheduler's nanoseconds) and the context switches of
# every thread of a process.
usage() { # PID
  local t cpu=0 switches=0
  for t in /proc/"$1"/task/*; do
    cpu=$((cpu + $(cut -d' ' -f1 "$t/schedstat")))
    switches=$((switches + $(awk '/ctxt_switches/ { n += $2 } END { print n }' "$t/status")))
  done
  echo "$cpu $switches $(ls /proc/"$1"/task | wc -l)"
}
# The Wine server of a prefix: the one whose environment names it.
server_of() {
  local p
  for p in $(pgrep -x wineserver) $(pgrep -x wineserver64); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$1" && { echo "$p"; return; }
  done
}
measure() { # NAME PID [PID]: the figures of the processes over $idle seconds
  local name=$1
  shift
  local before=() after=() p
  for p in "$@"; do before+=("$(usage "$p")"); done
  sleep "$idle" # the span measured, not a wait for something
  for p in "$@"; do after+=("$(usage "$p")"); done
  local i=0
  for p in "$@"; do
    read -r c0 s0 n <<<"${before[i]}"
    read -r c1 s1 _ <<<"${after[i]}"
    awk -v name="$name" -v who="$([ $i -eq 0 ] && echo program || echo 'Wine server')" \
      -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t="$idle" -v n="$n" \
      'BEGIN { printf "%s, %s (%d threads): CPU %.3f %%, %.1f wake-ups/s\n", name, who, n, c / t / 1e7, s / t }'
    i=$((i + 1))
  done
}
shown() { # the window, named Brixel, is mapped
  xdotool search --onlyvisible --name '^Brixel$' >/dev/null 2>&1
}
settle() { # until the window shows, and a second more for its first frames
  local i
  for i in $(seq 300); do shown && break; sleep 0.1; done
  sleep 1
}
# What Wine's server does anyway, its desktop up and no program of ours.
measure "Wine alone $note" "$(server_of "$warm")" | sed 's/program/Wine server/'
(cd "$(dirname "$exe")" && WINEPREFIX=$warm exec "$wine" Brixel.exe) >/dev/null 2>&1 &
brixel=$!
settle
measure "Windows build $note" "$brixel" "$(server_of "$warm")"
kill "$brixel"
wait "$brixel" 2>/dev/null || true
"$linux/shell/brixel" >/dev/null 2>&1 &
brixel=$!
settle
measure "Linux build" "$brixel"
kill "$brixel"
wait "$brixel" 2>/dev/null || true

echo "== pace: median time per tick against the level's delay, with the real window and"
echo "   worker, and the design's floor (the same hand-over and sleep doing no work) $note"
(cd "$out/bench" && WINEPREFIX=$warm "$wine" bench_win32.exe pace "${PACE_SECONDS:-5}") | tr -d '\r'
