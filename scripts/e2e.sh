#!/usr/bin/env bash
# End-to-end check of the real program under Xvfb: starts Brixel, chooses
# File, New Game with the mouse, plays with the keyboard, and reads board
# pixels off a screenshot. Usage: scripts/e2e.sh [path/to/brixel]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/shell/brixel}
work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export BRIXEL_REGISTRY_FILE=$work/registry.reg QT_QPA_PLATFORM=xcb
"$exe" >"$work/out.log" 2>&1 &
pids+=($!)

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Brixel$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "e2e: the window did not appear"; cat "$work/out.log"; exit 1; }
sleep 0.5

eval "$(xdotool getwindowgeometry --shell "$window")"
# The client area is the bottom 263 by 323 pixels, below the menu bar.
left=$X
top=$((Y + HEIGHT - 323))

pixel() {  # prints r,g,b of the screen pixel at client (x, y)
  import -window root -crop "1x1+$((left + $1))+$((top + $2))" "$work/p.png"
  convert "$work/p.png" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
passed=0
failed=0
check() {  # name, x, y, expected colour or !colour
  local got
  got=$(pixel "$2" "$3")
  if [[ "$4" == !* && "$got" != "${4#!}" ]] || [[ "$4" != !* && "$got" == "$4" ]]; then
    passed=$((passed + 1))
  else
    echo "e2e: $1: pixel ($2, $3) is $got, expected $4"
    failed=$((failed + 1))
  fi
}

check "board outline" 0 0 128,128,128
check "empty board" 80 160 0,0,0
check "empty next box" 212 73 0,0,0

# File, New Game, with the mouse: the first menu, then its first item.
xdotool mousemove $((left + 12)) $((Y + 8)) click 1
sleep 0.4
xdotool key Down Return
sleep 0.5
next_filled=0
for x in 195 211 227; do
  for y in 58 74 90; do
    [ "$(pixel $x $y)" != "0,0,0" ] && next_filled=1
  done
done
if [ "$next_filled" = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "e2e: next box empty after New Game"; fi

# Three drops with Alt: cells land on the bottom row; the menu bar never
# takes the keyboard, so the arrows still steer.
for _ in 1 2 3; do xdotool key Left alt; sleep 0.3; done
# One sample from the middle of each of the 200 cells.
import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/board.png"
cells=$(convert "$work/board.png" -sample 10x20 txt:- | grep -vc -e '#000000' -e '^#')
echo "e2e: $cells cells occupied after three drops"
if [ "$cells" -ge 12 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "e2e: $cells cells on the board after three drops"; fi
bottom=$(convert "$work/board.png" -sample 10x20 txt:- | grep -e '^[0-9]*,19:' | grep -vc '#000000' || true)
if [ "$bottom" -ge 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "e2e: nothing on the bottom row after dropping"; fi

xdotool key Escape
sleep 0.3
check "pause banner" 40 161 255,99,71
import -window root -crop "263x$HEIGHT+$X+$Y" "${BRIXEL_E2E_SHOT:-$work/shot.png}"

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
