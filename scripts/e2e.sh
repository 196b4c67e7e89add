#!/usr/bin/env bash
# End-to-end check of the real program where players run it: on a bare X
# server (Xvfb), under a window manager (openbox) on that server, and under a
# Wayland compositor (weston, nested in the same server so that xdotool can
# type into it). Reads what the program shows off screenshots.
# Usage: scripts/e2e.sh [path/to/brixel]
# BRIXEL_E2E_DISPLAYS: the X display numbers it may use (default: any free
# one of 90-299), for runs side by side on one machine.
# BRIXEL_E2E_SECTIONS: which parts run (default all): bare, scales, openbox,
# kiosk (weston's kiosk shell), desktop (weston's desktop shell).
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

sections=" ${BRIXEL_E2E_SECTIONS:-bare scales openbox kiosk desktop} "
section() { [[ "$sections" == *" $1 "* ]]; }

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
# Each check waits for what it is about (a pixel, a window, an exit), for at
# most this many seconds: a time that only a fault reaches, also on a busy
# machine.
patience=${BRIXEL_E2E_PATIENCE:-30}
eventually() {  # command...: polls until it succeeds; false after $patience s
  local end=$((SECONDS + patience))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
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
    if DISPLAY=":$n" wait_for 300 xdpyinfo && kill -0 "$pid" 2>/dev/null &&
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
# The program says which way its window's pixels take.
export QT_LOGGING_RULES="brixel.present.debug=true"
app=
main=
start_app() {  # starts the program and waits for its window, drawn where it stays
  rm -f "$BRIXEL_REGISTRY_FILE"
  "$@" "$exe" >"$work/out.log" 2>&1 &
  app=$!
  pids+=("$app")
  main=
  eventually find_main || { echo "e2e: the window did not appear"; cat "$work/out.log"; exit 1; }
  # A window manager frames the window, and the program centres it again
  # with its frame; a window that does not get there fails its own check.
  if [ -n "$wm" ]; then eventually centred || true; fi
  eventually drawn || { echo "e2e: the window was not drawn"; cat "$work/out.log"; exit 1; }
}
find_main() {
  main=$(xdotool search --onlyvisible --name '^Brixel$' 2>/dev/null | head -n1)
  [ -n "$main" ]
}
locate() {  # where the client area lies: the bottom 263 by 323 pixels, below the menu bar
  geometry "$main"
  left=$X
  top=$((Y + HEIGHT - 323))
  menu_y=$((Y + 8))
}
drawn() { locate && [ "$(pixel 0 0)" = "128,128,128" ]; } # the board's outline
wm=
stop_app() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
ended() { ! kill -0 "$app" 2>/dev/null; }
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
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp')
  echo "$((2 * (X - ${l:-0}) + WIDTH + ${l:-0} + ${r:-0} - 1)) $((2 * (Y - ${t:-0}) + HEIGHT + ${t:-0} + ${b:-0} - 1))"
}
near() { (( ($1 - $3) * ($1 - $3) + ($2 - $4) * ($2 - $4) <= 16 )); } # within 2 pixels
screen_centre2() { xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1] - 1, d[2] - 1}'; }
centred() {  # whether the main window, framed, lies in the middle of the screen
  xprop -id "$main" _NET_FRAME_EXTENTS | grep -q '=' || return 1
  read -r cx cy < <(centre2 "$main")
  read -r sx sy < <(screen_centre2)
  near "$cx" "$cy" "$sx" "$sy"
}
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
menus_are_windows=1 # on X; under weston they are drawn inside its window
menu_shown() {  # whether one of the program's menus is open
  local w
  if [ -z "$menus_are_windows" ]; then
    [ "$(pixel $((shown_menu + 4)) 4)" != "0,0,0" ] # over the empty board
    return
  fi
  # A menu: an unframed window of the program, untitled, so named after it.
  for w in $(xwininfo -root -children | awk -v name="\"$(basename "$exe")\":" '$2 == name {print $1}'); do
    xwininfo -id "$w" | grep -q IsViewable && return 0
  done
  return 1
}
no_menu() { ! menu_shown; }
shown_menu=0
open_menu() {  # clicks the menu bar's menu at this x of the window; waits for it
  shown_menu=$1
  xdotool mousemove $((left + $1)) "$menu_y" click 1
  eventually menu_shown || echo "e2e: the menu at $1 did not open" >&2
}
file_menu=20 options_menu=68 about_menu=124
find_window() {  # title: sets found to the visible window with this title
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$found" ]
}
dialog() {  # waits for the dialog with this title and prints its window
  found=
  eventually find_window "$1" || true
  echo "$found"
}
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; } # unmapped or destroyed
bar_shot() {  # the menu bar's pixels, into a file
  geometry "$main"
  import -window root -crop "${WIDTH}x$((HEIGHT - 323))+$X+$Y" "$work/$1.png"
}
bar_like() {  # whether the menu bar looks as it did in that shot
  bar_shot bar-now
  [ "$(compare -metric AE "$work/bar-now.png" "$work/$1.png" null: 2>&1)" = 0 ]
}
bar_unlike() { ! bar_like "$1"; }
open_dialog() {  # About, Help or Options, from the menu with the mouse
  case $1 in
    About) open_menu $about_menu; xdotool key Down Down Return; dialog "About Brixel" ;;
    Help) open_menu $about_menu; xdotool key Down Return; dialog Help ;;
    Options) open_menu $options_menu; xdotool key Up Return; dialog Options ;;
  esac
}
banner() { [ "$(pixel 40 161)" = "255,99,71" ]; } # " Pause " shows
no_banner() { ! banner; }
board_cells() {  # at least $1 cells occupied: sets cells and bottom (the bottom row's)
  # One sample from the middle of each of the 200 cells.
  import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/board.png"
  convert "$work/board.png" -sample 10x20 txt:- >"$work/board.txt"
  cells=$(grep -vc -e '#000000' -e '^#' "$work/board.txt" || true)
  bottom=$(grep -e '^[0-9]*,19:' "$work/board.txt" | grep -vc '#000000' || true)
  [ "$cells" -ge "$1" ]
}

# ---- the bare X server ----
if section bare; then
echo "e2e: bare X server"
start_app
check "board outline" 0 0 128,128,128
check "empty board" 80 160 0,0,0
check "empty next box" 212 73 0,0,0

# The keyboard alone, with no window manager and nothing clicked yet, so
# that Qt does not count the window active (the keys reach the window under
# the pointer): F10, Enter, Enter starts a game whose keys reach it, and
# Esc pauses it.
bar_shot plain-bar
xdotool key F10
eventually menu_shown || eventually bar_unlike plain-bar || true
xdotool key Return
eventually menu_shown || true
xdotool key Return
verdict "F10, Enter, Enter did not start a game on the bare server" 'eventually next_filled'
xdotool key Escape
verdict "Esc did not reach the game after F10, Enter, Enter on the bare server" 'eventually banner'

# File, New Game, with the mouse: the first menu, then its first item. The
# board is made anew, without the banner.
open_menu $file_menu
xdotool key Down Return
verdict "no new game after File, New Game" 'eventually no_banner && next_filled'

# Three drops with Alt: cells land on the bottom row; the menu bar never
# takes the keyboard, so the arrows still steer. The program takes the
# keys in turn, each drop after the one before.
for _ in 1 2 3; do xdotool key Left alt; done
eventually board_cells 12 || true
echo "e2e: $cells cells occupied after three drops"
verdict "$cells cells on the board after three drops" '[ "$cells" -ge 12 ]'
verdict "nothing on the bottom row after dropping" '[ "$bottom" -ge 1 ]'

xdotool key Escape
verdict "no pause banner after Esc" 'eventually banner'
import -window root -crop "263x$HEIGHT+$X+$Y" "${BRIXEL_E2E_SHOT:-$work/shot.png}"
stop_app
fi

# ---- display scales: the picture drawn at the screen's resolution ----
section scales &&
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
  for _ in 1 2 3; do xdotool key Left alt; done
  scaled_cells() {  # at least $1 cells occupied, sampled in each face's middle
    local c r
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
    [ "$cells" -ge "$1" ]
  }
  eventually scaled_cells 12 || true
  echo "e2e: $cells cells occupied after three drops at scale $scale"
  verdict "$cells cells on the board after three drops at scale $scale" '[ "$cells" -ge 12 ]'
  verdict "nothing on the bottom row at scale $scale" '[ "$bottom" -ge 1 ]'
  # The outline is one line wide, floor(scale) device pixels, not smeared.
  outline=$(convert "$work/board.png" +repage -crop "4x1+0+$(dev 100)" txt:- | grep -c '#808080' || true)
  verdict "the outline is $outline pixels wide at scale $scale" '[ "$outline" = $((q / 4)) ]'
  xdotool key Escape
  scaled_banner() { [ "$(pixel "$(dev 40)" "$(dev 161)")" = "255,99,71" ]; }
  verdict "no pause banner at scale $scale" 'eventually scaled_banner'
  stop_app
done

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

faces_over_play() {  # name, screenshots, seconds between, where: the board over a span of play
  local shot
  for shot in $(seq "$2"); do
    # Not a wait for something: the span of play the screenshots sample.
    sleep "$3"
    import -window root -crop "160x320+$((left + 1))+$((top + 1))" "$work/$1-$shot.png"
    if faces_only "$work/$1-$shot.png" 160 320; then
      pass
    else
      cp "$work/$1-$shot.png" "${BRIXEL_E2E_STALE:-$work}/$1-stale-$shot.png" 2>/dev/null || true
      fail "stale pixels on the board $4 (screenshot $shot)"
    fi
  done
}

# ---- a window manager ----
if section openbox; then
echo "e2e: openbox"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox=$!
pids+=("$openbox")
eventually wmctrl -m || { echo "e2e: openbox did not start"; cat "$work/openbox.log"; exit 1; }
wm=openbox
start_app

# Centred with its frame on the screen, and a dialog on the main window.
verdict "the main window is not centred on the screen" centred
read -r cx cy < <(centre2 "$main")
read -r sx sy < <(screen_centre2)
echo "e2e: the main window's centre is off the screen's by $(((cx - sx) / 2)), $(((cy - sy) / 2))"
about=$(open_dialog About)
[ -n "$about" ] || { echo "e2e: About did not open"; exit 1; }
about_centred() {
  xprop -id "$about" _NET_FRAME_EXTENTS | grep -q '=' || return 1
  read -r dx dy < <(centre2 "$about")
  near "$dx" "$dy" "$cx" "$cy"
}
verdict "About is not centred on the main window" 'eventually about_centred'
echo "e2e: About's centre is off the main window's by $(((dx - cx) / 2)), $(((dy - cy) / 2))"
verdict "About not transient for the main window" \
  'xprop -id "$about" WM_TRANSIENT_FOR | grep -qi "$(printf "0x%x" "$main")"'

# A dialog has no minimise: where the window manager minimises it all the
# same (openbox takes its owner along), both come back at once.
map_state() { xwininfo -id "$1" | awk '/Map State/ {print $3}'; }
xdotool windowminimize "$about"
both_shown() { [ "$(map_state "$about")" = IsViewable ] && [ "$(map_state "$main")" = IsViewable ]; }
verdict "About minimised did not come back with the main window ($(map_state "$about"), main $(map_state "$main"))" \
  'eventually both_shown'
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
wmctrl -i -a "$main"
eventually find_window "About Brixel" || true
wmctrl -i -c "$about"
eventually gone "$about" || true
eventually main_active || true

# The keyboard alone: F10 selects the bar, Enter opens File, Enter chooses
# New Game.
bar_shot plain-bar
xdotool key F10
eventually bar_unlike plain-bar || true
xdotool key Return
eventually menu_shown || true
xdotool key Return
verdict "F10, Enter, Enter did not start a game" 'eventually next_filled'
# The checks below need a game, whatever became of F10.
if ! next_filled; then
  open_menu $file_menu
  xdotool key Down Return
  eventually next_filled || true
fi

# Esc in a menu opened from a bar that F10 selected closes the menu and
# leaves the bar selected, its title highlighted: Enter opens the menu
# again. A second Esc leaves the bar, and the game's Esc pauses again.
eventually no_menu || true
bar_shot plain-bar
xdotool key F10
eventually bar_unlike plain-bar || true
bar_shot file-highlighted
xdotool key Down
eventually menu_shown || true
xdotool key Escape
eventually no_menu || true
xdotool key Return
verdict "Esc in a menu reached with F10 left the menu bar" 'eventually menu_shown'
xdotool key Escape
eventually no_menu || true
verdict "File is not highlighted after Esc closed its menu" 'eventually bar_like file-highlighted'
xdotool key Escape
verdict "a second Esc did not leave the menu bar" 'eventually bar_like plain-bar'
xdotool key Escape
verdict "Esc after leaving the menu bar did not pause" 'eventually banner'
xdotool key Escape
eventually no_banner || true

# A menu opened with the mouse and closed with Esc gives the keys back: the
# next Esc pauses.
open_menu $options_menu
xdotool key Escape
eventually no_menu || true
xdotool key Escape
verdict "Esc after a menu closed with Esc did not pause" 'eventually banner'
xdotool key Escape
eventually no_banner || true

# Something that must not happen is looked for over a span, once the
# program has shown that it handled what came before: two seconds, twenty
# fall steps of a running game at level 0.
stays() {  # seconds, command...: whether the command holds all along
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS < end)); do
    "$@" >/dev/null 2>&1 || return 1
    sleep 0.05
  done
}

# Another program takes the focus while a dialog is open; back on the
# dialog, it is closed: the game must not run on while the other program
# has the focus.
xmessage -geometry +10+10 "another program" >/dev/null 2>&1 &
other_pid=$!
pids+=("$other_pid")
eventually find_window xmessage || true
other=$found
other_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]; }
open_menu $file_menu # a new game, running whatever came before
xdotool key Down Return
eventually no_banner || true
about=$(open_dialog About)
[ -n "$about" ] || { echo "e2e: About did not open"; exit 1; }
xdotool mousemove 40 40 click 1
eventually other_active || true
geometry "$about"
xdotool mousemove $((X + 40)) $((Y + 40)) click 1
about_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$about" ]; }
eventually about_active || true
xdotool key Return
eventually gone "$about" || true
watched() { main_active || banner; } # the game runs only while it has the focus
verdict "the game runs on while another program has the focus" 'stays 2 watched'

# The same, with the dialog closed from the window manager while the other
# program keeps the focus (a task bar's Close): the game stays paused until
# the main window has the focus again.
wmctrl -i -a "$main"
eventually main_active || true
eventually no_banner || true
about=$(open_dialog About)
[ -n "$about" ] || { echo "e2e: About did not open"; exit 1; }
xdotool mousemove 40 40 click 1
eventually other_active || true
wmctrl -i -c "$about"
eventually gone "$about" || true
verdict "About closed from the window manager let the game run on unwatched" 'stays 2 banner'
wmctrl -i -a "$main"
verdict "the game did not go on with the focus back on it" 'eventually no_banner'
# On X11 the game's pixels go straight to the window, and only those that
# changed: over a span of play after the dialog lay on the board, nothing
# but whole cell faces.
verdict "the game's pixels do not go straight to its X11 window" \
  'grep -q "pixels go straight to it" "$work/out.log"'
faces_over_play x11 3 1 "on X11"
kill "$other_pid" 2>/dev/null || true
stop_app

# The window manager's close ends the program, with any dialog open.
for name in Options About Help; do
  start_app
  shown=$(open_dialog "$name")
  [ -n "$shown" ] || fail "$name did not open"
  wmctrl -i -c "$main"
  verdict "a close request with $name open did not end the program" 'eventually ended'
  verdict "closing with $name open stored settings" '[ ! -e "$BRIXEL_REGISTRY_FILE" ]'
  stop_app
done
kill "$openbox"
wait "$openbox" 2>/dev/null || true
wm=
fi

# ---- Wayland: weston nested in the X server ----
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Where the compositor puts the window depends on its version and shell
# (weston 10 centres it, weston 14 puts it at the top left, the desktop shell
# anywhere): the board's outline is the first row of the screen with 162 grey
# pixels in a row.
find_board() {
  import -window root -crop 640x480+0+0 "$work/screen.png"
  read -r left top < <(convert "$work/screen.png" txt:- | awk -F'[,: ]+' '
    /#808080/ { if ($2 == y && $1 == x + 1) { run++ } else { run = 1; start = $1 }
                x = $1; y = $2; if (run == 162) { print start, y; exit } }')
  [ -n "$left" ]
}
# The keys go to weston's X window, under the pointer: it stays inside
# weston's output, but away from the program's window, so that no
# screenshot shows it over the board.
park_pointer() {
  local x y
  for x in 10 630; do
    for y in 470 40; do
      if ((x < left - 10 || x > left + 275 || y < top - 70 || y > top + 330)); then
        xdotool mousemove "$x" "$y"
        return
      fi
    done
  done
}
# A click on a menu title may be taken for the focus alone: tried again.
open_menu_wayland() {
  local try
  shown_menu=$1
  for try in 1 2 3; do
    xdotool mousemove $((left + $1)) "$menu_y" click 1
    if patience=10 eventually menu_shown; then
      return 0
    fi
  done
  echo "e2e: the menu at $1 did not open" >&2
}

if section kiosk; then
echo "e2e: weston"
weston --backend=x11-backend.so --shell=kiosk-shell.so --use-pixman --width=640 --height=480 \
  --idle-time=0 --socket=brixel-e2e >"$work/weston.log" 2>&1 &
kiosk=$!
pids+=("$kiosk")
eventually test -S "$XDG_RUNTIME_DIR/brixel-e2e" || { echo "e2e: weston did not start"; cat "$work/weston.log"; exit 1; }
# The keys go to weston's window, under the pointer.
xdotool mousemove 630 470
# The figures depend on the clock's second when the window is made: a clock
# that starts at a known second gives a known game, in which three drops
# complete the bottom row. It runs at a twentieth of the speed, and the
# program's sleeps last twenty times as long with it: the row's flash lasts
# 5 s instead of 250 ms, long enough to be seen between two screenshots on
# a busy machine, and the window is made well within the clock's first
# slow second (20 s).
faketime_lib=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=brixel-e2e TZ=UTC LD_PRELOAD=$faketime_lib \
  FAKETIME="@2024-01-01 00:00:10 x0.05" FAKETIME_DONT_FAKE_MONOTONIC=1 "$exe" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
left= top=
eventually find_board || { echo "e2e: the window did not appear on weston"; cat "$work/out.log"; exit 1; }
menus_are_windows=

# File, New Game with the mouse; the menu bar lies above the board.
menu_y=$((top - 10))
park_pointer
open_menu_wayland $file_menu
xdotool key Down Return
park_pointer
eventually next_filled || true
import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/fall1.png"
fallen() {  # whether the board differs from the first picture: the figure moved
  import -window root -crop "160x320+$((left + 2))+$((top + 2))" "$work/fall2.png"
  moved=$(compare -metric AE "$work/fall1.png" "$work/fall2.png" null: 2>&1 || true)
  awk "{ exit !(\$1 > 0) }" <<<"$moved"
}
verdict "no falling figure on weston" 'next_filled && eventually fallen'

# Two bars side by side, then a figure that fills the row: it flashes
# through grey shades before it goes. Screenshots run during the flash.
bottom_holds() { board_cells 0 && [ "$bottom" -ge "$1" ]; }
xdotool key Left Left Left alt
eventually bottom_holds 4 || true
xdotool key Up Right Right Right alt
eventually bottom_holds 8 || true
xdotool key Right
row_y=$((top + 19 * 16 + 9))
flash_seen=
flash_or_gone() {  # whether the bottom row shows a shade of the flash, or is gone
  import -window root -crop "160x1+$((left + 2))+$row_y" txt:- | grep -v '^#' >"$work/row.txt"
  if grep -q -e '#C8C8C8' -e '#969696' -e '#646464' -e '#323232' "$work/row.txt"; then
    flash_seen=1
    return 0
  fi
  ! grep -qv '#000000' "$work/row.txt"
}
xdotool key alt
eventually flash_or_gone || true
verdict "no grey shade of the row flash on screen under weston" '[ -n "$flash_seen" ]'
row_gone() { [ "$(pixel 10 313)" = "0,0,0" ]; }
verdict "the full row not removed after the flash" 'eventually row_gone'
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
kill "$kiosk" 2>/dev/null || true
wait "$kiosk" 2>/dev/null || true
fi

# ---- weston's desktop shell ----
# Unlike kiosk-shell it lets frame callbacks lag, and Qt then counts the
# window unexposed for a moment: a game left alone must still show nothing
# on the board but its falling figure, with no stale edges of the cells it
# left behind.
if section desktop; then
echo "e2e: weston desktop shell"
weston --backend=x11-backend.so --shell=desktop-shell.so --use-pixman --width=640 --height=480 \
  --idle-time=0 --socket=brixel-e2e-desktop >"$work/weston-desktop.log" 2>&1 &
pids+=($!)
eventually test -S "$XDG_RUNTIME_DIR/brixel-e2e-desktop" || { echo "e2e: weston did not start"; cat "$work/weston-desktop.log"; exit 1; }
rm -f "$BRIXEL_REGISTRY_FILE" # level 0
# The protocol's requests logged, to see the maximise below go out.
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=brixel-e2e-desktop WAYLAND_DEBUG=client "$exe" \
  >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
left= top=
eventually find_board || { echo "e2e: the window did not appear on weston's desktop"; cat "$work/out.log"; exit 1; }
menus_are_windows=
menu_y=$((top - 10))

# Qt draws the title bar on Wayland, with a maximise button on a window of
# fixed size too; the shell then asks for the maximised size. The program
# lives on, at its own size and in its place.
board_at="$left $top"
xdotool mousemove $((left + 263 - 38)) $((top - 35)) click 1
park_pointer
verdict "the title bar's maximise button sent no maximise (has Qt's title bar changed?)" \
  'eventually grep -q "set_maximized()" "$work/out.log"'
verdict "the program did not take its own size back after a maximise" \
  'eventually grep -q "unset_maximized()" "$work/out.log"'
same_board() { find_board && [ "$left $top" = "$board_at" ]; }
verdict "the board is not where it was after a maximise" 'eventually same_board'
verdict "a maximise ended the program under weston's desktop shell" '! ended'

# A game left alone shows nothing on the board but its falling figure.
park_pointer
open_menu_wayland $file_menu
xdotool key Down Return
# The pointer off the window; the window keeps the keyboard focus.
park_pointer
verdict "no game started on weston's desktop" 'eventually next_filled'
faces_over_play desktop 5 2 "under weston's desktop shell"
verdict "the program ended under weston's desktop shell" '! ended'
fi

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
