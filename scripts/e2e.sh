#!/usr/bin/env bash
# End-to-end check of the real program where players run it: on a bare X
# server (Xvfb), under a window manager (openbox) on that server, and under a
# Wayland compositor (weston, nested in the same server so that xdotool can
# type into it). Reads what the program shows off screenshots.
# Usage: scripts/e2e.sh [path/to/brixel]
# BRIXEL_E2E_DISPLAYS: the X display numbers it may use (default: a free one
# from 90 to 299).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/shell/brixel}")
work=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "e2e: $*"; failed=$((failed + 1)); }
verdict() { if eval "$2"; then pass; else fail "$1"; fi; }

wait_for() {  # tries, command...: polls every 0.1 s
  local tries=$1
  shift
  for ((; tries > 0; tries--)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# ---- an X server of our own, on a display nobody uses ----
# Another run may take the same number between the look and the start:
# Xvfb then refuses, the lock file names the other server, and the next
# number is tried.
start_xvfb() {
  local n pid
  for n in ${BRIXEL_E2E_DISPLAYS:-$(shuf -i 90-299)}; do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: a server that resets when its last client leaves refuses
    # the next one for a moment.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pid=$!
    if DISPLAY=":$n" wait_for 50 xdpyinfo && kill -0 "$pid" 2>/dev/null &&
      [ "$(tr -d ' \n' <"/tmp/.X$n-lock")" = "$pid" ]; then
      pids+=("$pid")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  echo "e2e: no free X display"
  exit 1
}
start_xvfb

export BRIXEL_REGISTRY_FILE=$work/registry.reg QT_QPA_PLATFORM=xcb
app=
main=
start_app() {  # starts the program and waits for its window
  rm -f "$BRIXEL_REGISTRY_FILE"
  "$@" "$exe" >"$work/out.log" 2>&1 &
  app=$!
  pids+=("$app")
  main=
  for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name '^Brixel$' 2>/dev/null | head -n1) && [ -n "$main" ] && break
    sleep 0.1
  done
  [ -n "$main" ] || { echo "e2e: the window did not appear"; cat "$work/out.log"; exit 1; }
  sleep 0.5
  geometry "$main"
  # The client area is the bottom 263 by 323 pixels, below the menu bar.
  left=$X
  top=$((Y + HEIGHT - 323))
  menu_y=$((Y + 8))
}
stop_app() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
ended_within() {  # tenths of a second: whether the program has ended by then
  local t
  for ((t = $1; t > 0; t--)); do kill -0 "$app" 2>/dev/null || return 0; sleep 0.1; done
  ! kill -0 "$app" 2>/dev/null
}
geometry() {  # sets X, Y, WIDTH, HEIGHT of a window's client area on the screen
  local info
  [ -n "$1" ] || { echo "e2e: a window did not appear" >&2; exit 1; }
  info=$(xwininfo -id "$1")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
  HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
}
centre2() {  # prints twice the centre of a window with its frame: no halves
  geometry "$1"
  local l r t b
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((2 * (X - l) + WIDTH + l + r - 1)) $((2 * (Y - t) + HEIGHT + t + b - 1))"
}
near() { (( ($1 - $3) * ($1 - $3) + ($2 - $4) * ($2 - $4) <= 16 )); } # within 2 pixels
pixel() {  # prints r,g,b of the screen pixel at client (x, y)
  import -window root -crop "1x1+$((left + $1))+$((top + $2))" "$work/p.png"
  convert "$work/p.png" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
check() {  # name, x, y, expected colour or !colour
  local got
  got=$(pixel "$2" "$3")
  if [[ "$4" == !* && "$got" != "${4#!}" ]] || [[ "$4" != !* && "$got" == "$4" ]]; then
    pass
  else
    fail "$1: pixel ($2, $3) is $got, expected $4"
  fi
}
next_filled() {  # whether the next-figure box shows a figure: a game runs
  local x y
  for x in 195 211 227; do
    for y in 58 74 90; do
      [ "$(pixel $x $y)" != "0,0,0" ] && return 0
    done
  done
  return 1
}
open_menu() {  # clicks the menu bar's menu at this x of the window
  xdotool mousemove $((left + $1)) "$menu_y" click 1
  sleep 0.4
}
file_menu=20 options_menu=68 about_menu=124
dialog() {  # waits for the dialog with this title and prints its window
  local w=
  for _ in $(seq 50); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
open_dialog() {  # About, Help or Options, from the menu with the mouse
  case $1 in
    About) open_menu $about_menu; xdotool key Down Down Return; dialog "About Brixel" ;;
    Help) open_menu $about_menu; xdotool key Down Return; dialog Help ;;
    Options) open_menu $options_menu; xdotool key Up Return; dialog Options ;;
  esac
}
banner() { [ "$(pixel 40 161)" = "255,99,71" ]; } # " Pause " shows

# ---- the bare X server ----
echo "e2e: bare X server"
start_app
check "board outline" 0 0 128,128,128
check "empty board" 80 160 0,0,0
check "empty next box" 212 73 0,0,0

# File, New Game, with the mouse: the first menu, then its first item.
open_menu $file_menu
xdotool key Down Return
sleep 0.5
verdict "next box empty after New Game" next_filled

# Three drops with Alt: cells land on the bottom row; the menu bar never
# takes the keyboard, so the arrows still steer.
for _ in 1 2 3; do xdotool key Left alt; sleep 0.3; done
# One sample from the middle of each of the 200 cells.
import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/board.png"
cells=$(convert "$work/board.png" -sample 10x20 txt:- | grep -vc -e '#000000' -e '^#')
echo "e2e: $cells cells occupied after three drops"
verdict "$cells cells on the board after three drops" '[ "$cells" -ge 12 ]'
bottom=$(convert "$work/board.png" -sample 10x20 txt:- | grep -e '^[0-9]*,19:' | grep -vc '#000000' || true)
verdict "nothing on the bottom row after dropping" '[ "$bottom" -ge 1 ]'

xdotool key Escape
sleep 0.3
check "pause banner" 40 161 255,99,71
import -window root -crop "263x$HEIGHT+$X+$Y" "${BRIXEL_E2E_SHOT:-$work/shot.png}"
stop_app

# ---- display scales: the picture drawn at the screen's resolution ----
for scale in 2 1.5; do
  echo "e2e: bare X server at scale $scale"
  q=$(awk -v s="$scale" 'BEGIN { print int(s * 4 + 0.5) }') # device pixels per 4 of the design's
  dev() { echo $(($1 * q / 4)); }                           # where a design pixel starts
  start_app env QT_SCALE_FACTOR="$scale"
  # The board's outline is the first grey pixel down the window's left edge.
  import -window root -crop "1x$HEIGHT+$X+$Y" "$work/edge.png"
  convert "$work/edge.png" txt:- >"$work/edge.txt"
  top=$((Y + $(grep -m1 '#808080' "$work/edge.txt" | cut -d, -f2 | cut -d: -f1)))
  left=$X
  menu_y=$((Y + $(dev 8)))
  open_menu "$(dev $file_menu)"
  xdotool key Down Return
  sleep 0.5
  for _ in 1 2 3; do xdotool key Left alt; sleep 0.3; done
  # One sample from the middle of each cell's face, at this scale.
  import -window root -crop "$(dev 162)x$(dev 322)+$left+$top" "$work/board.png"
  convert "$work/board.png" txt:- >"$work/board.txt"
  cells=0
  bottom=0
  for c in $(seq 0 9); do
    for r in $(seq 0 19); do
      if ! grep -q "^$(dev $((c * 16 + 9))),$(dev $((r * 16 + 9))):.*#000000" "$work/board.txt"; then
        cells=$((cells + 1))
        [ "$r" = 19 ] && bottom=$((bottom + 1))
      fi
    done
  done
  echo "e2e: $cells cells occupied after three drops at scale $scale"
  verdict "$cells cells on the board after three drops at scale $scale" '[ "$cells" -ge 12 ]'
  verdict "nothing on the bottom row at scale $scale" '[ "$bottom" -ge 1 ]'
  # The outline is one line wide, floor(scale) device pixels, not smeared.
  outline=$(convert "$work/board.png" +repage -crop "4x1+0+$(dev 100)" txt:- | grep -c '#808080' || true)
  verdict "the outline is $outline pixels wide at scale $scale" '[ "$outline" = $((q / 4)) ]'
  xdotool key Escape
  sleep 0.3
  check "pause banner at scale $scale" "$(dev 40)" "$(dev 161)" 255,99,71
  stop_app
done

# ---- a window manager ----
echo "e2e: openbox"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox=$!
pids+=("$openbox")
wait_for 50 wmctrl -m || { echo "e2e: openbox did not start"; cat "$work/openbox.log"; exit 1; }
start_app

# Centred with its frame on the screen, and a dialog on the main window.
read -r cx cy < <(centre2 "$main")
read -r sx sy < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1] - 1, d[2] - 1}')
echo "e2e: the main window's centre is off the screen's by $(((cx - sx) / 2)), $(((cy - sy) / 2))"
verdict "the main window is not centred on the screen" 'near $cx $cy $sx $sy'
about=$(open_dialog About)
[ -n "$about" ] || { echo "e2e: About did not open"; exit 1; }
read -r dx dy < <(centre2 "$about")
echo "e2e: About's centre is off the main window's by $(((dx - cx) / 2)), $(((dy - cy) / 2))"
verdict "About is not centred on the main window" 'near $dx $dy $cx $cy'
verdict "About not transient for the main window" \
  'xprop -id "$about" WM_TRANSIENT_FOR | grep -qi "$(printf "0x%x" "$main")"'

# A dialog is minimised with the main window, never alone.
xdotool windowminimize "$about"
sleep 0.5
map_state() { xwininfo -id "$1" | awk '/Map State/ {print $3}'; }
main_state=$(map_state "$main")
about_state=$(map_state "$about")
verdict "About minimised apart from the main window ($about_state, main $main_state)" \
  '[ "$about_state" = "$main_state" ]'
wmctrl -i -a "$main"
sleep 0.3
wmctrl -i -c "$about"
wait_for 20 eval '[ "$(map_state "$about")" != IsViewable ]'
sleep 0.3

# The keyboard alone: F10, Enter opens File, Enter chooses New Game.
xdotool key F10 Return Return
sleep 0.5
verdict "F10, Enter, Enter did not start a game" next_filled
# The checks below need a game, whatever became of F10.
if ! next_filled; then
  open_menu $file_menu
  xdotool key Down Return
  sleep 0.5
fi

# A menu opened with the mouse and closed with Esc gives the keys back: the
# next Esc pauses.
open_menu $options_menu
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
verdict "Esc after a menu closed with Esc did not pause" banner
xdotool key Escape
sleep 0.3

# Another program takes the focus while a dialog is open; back on the
# dialog, it is closed: the game must not run on while the other program
# has the focus.
xmessage -geometry +10+10 "another program" >/dev/null 2>&1 &
other_pid=$!
pids+=("$other_pid")
sleep 0.5
open_menu $file_menu # a new game, running whatever came before
xdotool key Down Return
sleep 0.3
about=$(open_dialog About)
[ -n "$about" ] || { echo "e2e: About did not open"; exit 1; }
xdotool mousemove 40 40 click 1
sleep 0.5
geometry "$about"
xdotool mousemove $((X + 40)) $((Y + 40)) click 1
sleep 0.3
xdotool key Return
sleep 1
active=$(xdotool getactivewindow 2>/dev/null || echo none)
if [ "$active" = "$main" ] || banner; then pass; else fail "the game runs on while another program has the focus"; fi
kill "$other_pid" 2>/dev/null || true
stop_app

# The window manager's close ends the program, with any dialog open.
for name in Options About Help; do
  start_app
  shown=$(open_dialog "$name")
  [ -n "$shown" ] || fail "$name did not open"
  wmctrl -i -c "$main"
  verdict "a close request with $name open did not end the program" 'ended_within 10'
  verdict "closing with $name open stored settings" '[ ! -e "$BRIXEL_REGISTRY_FILE" ]'
  stop_app
done
kill "$openbox"
wait "$openbox" 2>/dev/null || true

# ---- Wayland ----
echo "e2e: weston"
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 0700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --shell=kiosk-shell.so --use-pixman --width=640 --height=480 \
  --idle-time=0 --socket=brixel-e2e >"$work/weston.log" 2>&1 &
kiosk=$!
pids+=("$kiosk")
wait_for 100 test -S "$XDG_RUNTIME_DIR/brixel-e2e" || { echo "e2e: weston did not start"; cat "$work/weston.log"; exit 1; }
sleep 0.5
# The keys go to weston's window, under the pointer.
xdotool mousemove 630 470
# The figures depend on the clock's second when the window is made: a fixed
# clock gives a known game, in which three drops complete the bottom row.
faketime_lib=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=brixel-e2e TZ=UTC LD_PRELOAD=$faketime_lib \
  FAKETIME="2024-01-01 00:00:10" FAKETIME_DONT_FAKE_MONOTONIC=1 "$exe" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
# The compositor centres the window; its left edge is the board's outline.
left=$(((640 - 263) / 2))
board_top=
for _ in $(seq 50); do
  import -window root "$work/screen.png"
  board_top=$(convert "$work/screen.png" -crop "1x480+$left+0" txt:- | grep -m1 '#808080' | cut -d, -f2 | cut -d: -f1 || true)
  [ -n "$board_top" ] && break
  sleep 0.1
done
[ -n "$board_top" ] || { echo "e2e: the window did not appear on weston"; cat "$work/out.log"; exit 1; }
top=$board_top
sleep 0.3

# File, New Game with the mouse; the menu bar lies above the board.
menu_y=$((top - 10))
open_menu $file_menu
xdotool key Down Return
xdotool mousemove 630 470
sleep 0.6
import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/fall1.png"
sleep 0.6
import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/fall2.png"
moved=$(compare -metric AE "$work/fall1.png" "$work/fall2.png" null: 2>&1 || true)
verdict "no falling figure on weston ($moved pixels changed)" \
  'awk "{ exit !(\$1 > 0) }" <<<"$moved" && next_filled'

# Two bars side by side, then a figure that fills the row: it flashes
# through grey shades before it goes. Screenshots run during the flash.
xdotool key Left Left Left alt
sleep 0.4
xdotool key Up Right Right Right alt
sleep 0.4
xdotool key Right
row_y=$((top + 19 * 16 + 9))
shoot() {  # first, count: screenshots of the bottom row, one after another
  local i
  for ((i = $1; i < $1 + $2; i++)); do
    import -window root -crop "160x1+$((left + 2))+$row_y" "$work/flash-$i.png"
  done
}
# Two in turn, so that a slow screenshot leaves no gap as long as the flash.
shoot 0 30 &
first=$!
sleep 0.01
shoot 30 30 &
second=$!
sleep 0.1
xdotool key alt
wait "$first" "$second"
shades=$(for f in "$work"/flash-*.png; do convert "$f" txt:-; done |
  grep -c -e '#C8C8C8' -e '#969696' -e '#646464' -e '#323232' || true)
verdict "no grey shade of the row flash on screen under weston" '[ "$shades" -gt 0 ]'
check "the full row removed after the flash" 10 313 0,0,0

# ---- weston's desktop shell ----
# Unlike kiosk-shell it lets frame callbacks lag, and Qt then counts the
# window unexposed for a moment: a game left alone must still show nothing
# on the board but its falling figure, with no stale edges of the cells it
# left behind.
echo "e2e: weston desktop shell"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
kill "$kiosk" 2>/dev/null || true
wait "$kiosk" 2>/dev/null || true
weston --backend=x11-backend.so --shell=desktop-shell.so --use-pixman --width=640 --height=480 \
  --idle-time=0 --socket=brixel-e2e-desktop >"$work/weston-desktop.log" 2>&1 &
pids+=($!)
wait_for 100 test -S "$XDG_RUNTIME_DIR/brixel-e2e-desktop" || { echo "e2e: weston did not start"; cat "$work/weston-desktop.log"; exit 1; }
rm -f "$BRIXEL_REGISTRY_FILE" # level 0
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=brixel-e2e-desktop "$exe" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
# The shell places a window anywhere: the board's outline is the first row
# of the screen with 162 grey pixels in a row.
find_board() {
  import -window root "$work/screen.png"
  read -r left top < <(convert "$work/screen.png" txt:- | awk -F'[,: ]+' '
    /#808080/ { if ($2 == y && $1 == x + 1) { run++ } else { run = 1; start = $1 }
                x = $1; y = $2; if (run == 162) { print start, y; exit } }')
  [ -n "$left" ]
}
left= top=
wait_for 100 find_board || { echo "e2e: the window did not appear on weston's desktop"; cat "$work/out.log"; exit 1; }
sleep 0.5
find_board
menu_y=$((top - 10))
open_menu $file_menu
xdotool key Down Return
# The pointer off the window; the window keeps the keyboard focus.
xdotool mousemove 630 470
sleep 0.5
verdict "no game started on weston's desktop" next_filled
# The rows and columns of the board that hold anything but black must be
# whole cell faces (15 pixels, one black pixel between faces): a stale line
# of cell edges makes a run of another length.
faces_only() {  # file, width, height: whether only whole faces show
  local axis
  for axis in "1x$3" "$2x1"; do
    convert "$1" -fill white +opaque black -colorspace gray -scale "$axis!" txt:- |
      awk -F'[(,)]' 'NR > 1 { v = ($4 > 0); if (v) run++; else { if (run) runs[++n] = run; run = 0 } }
        END { if (run) runs[++n] = run
              for (i = 1; i <= n; i++) if (runs[i] != 15) exit 1 }' || return 1
  done
}
for shot in 1 2 3 4 5; do
  sleep 2
  import -window root -crop "160x320+$((left + 1))+$((top + 1))" "$work/desktop-$shot.png"
  if faces_only "$work/desktop-$shot.png" 160 320; then
    pass
  else
    cp "$work/desktop-$shot.png" "${BRIXEL_E2E_STALE:-$work}/stale-$shot.png" 2>/dev/null || true
    fail "stale pixels on the board under weston's desktop shell (screenshot $shot)"
  fi
done

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
