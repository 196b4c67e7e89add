#!/usr/bin/env bash
# The Windows program, cross-built here and tried under Wine:
#
#   1. cross-builds it with MinGW-w64, warnings as errors;
#   2. runs the core tests under wine64 through ctest, each in a copy of one
#      Wine prefix prepared for this run;
#   3. checks the exe: at most 1 MiB, importing the system's DLLs alone;
#   4. starts the real exe under openbox on an Xvfb display and drives it
#      with xdotool: the board shows, F10 and the arrows start a new game, a
#      figure falls, Esc shows the pause banner, Alt+F4 ends it with exit
#      code 0; once more at 1.5x (LogPixels 144), where the window's client
#      is the board's size at that scale. Where the Linux build's program is
#      there (build/shell/brixel), the empty board must be pixel-identical
#      to its picture.
#
#   scripts/test-windows.sh
#
# The build goes to $BRIXEL_BUILD_ROOT/build-windows (default: the source
# tree). Every wait is for what it checks, bounded by a generous limit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

root=${BRIXEL_BUILD_ROOT:-.}
out=$root/build-windows
linux_exe=${BRIXEL_LINUX_EXE:-$root/build/shell/brixel}
jobs=${BRIXEL_JOBS:-2}
shots=$out/test-windows-shots # what the program showed, kept for a look
limit=60 # seconds for any one wait; only a fault reaches it

work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-windows.XXXXXX")
pids=()
wine=/usr/lib/wine/wine64 # Debian's wine64 keeps its loader off PATH
[ -x "$wine" ] || wine=$(command -v wine64)
server=$(dirname "$wine")/wineserver64
[ -x "$server" ] || server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
cleanup() {
  for prefix in "$work"/prefix*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "test-windows: $*" >&2
  exit 1
}

echo "== cross build (MinGW-w64, warnings as errors)"
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
grep -q -- '-Werror' "$out/CMakeCache.txt" || fail "the cross build does not treat warnings as errors"
cmake --build "$out" --parallel "$jobs"
exe=$out/win32/Brixel.exe

echo "== the exe: size and imports"
size=$(stat -c %s "$exe")
echo "Brixel.exe: $size bytes"
[ "$size" -le 1048576 ] || fail "Brixel.exe is $size bytes, more than 1 MiB"
system_dlls=(advapi32 comctl32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 user32 winmm)
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
echo "imports:" $imports
for dll in $imports; do
  [[ " ${system_dlls[*]} " == *" ${dll%.dll} "* ]] ||
    fail "Brixel.exe imports $dll, which is not a system DLL"
done

echo "== an X display with a window manager"
display=
for n in $(seq 90 130); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  display=:$n
  break
done
[ -n "$display" ] || fail "no free X display number"
export DISPLAY=$display
wait_for() { # wait_for DESCRIPTION COMMAND...: until the command succeeds
  local what=$1 deadline=$((SECONDS + limit))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "waited ${limit}s for $what"
    sleep 0.1
  done
}
wait_for "the X server" xdpyinfo -display "$display" >/dev/null 2>&1
# Without a window manager Wine waits 2 s on every window it hides.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "openbox" wm_ready

echo "== a Wine prefix for this run"
template=$work/prefix-template
mkdir -p "$template"
export WINEDEBUG=-all
# No Mono or Gecko downloads, and no prompt that would wait for them.
export WINEDLLOVERRIDES="mscoree,mshtml=;control.exe=d"
WINEPREFIX=$template DISPLAY= timeout 300 "$wine" wineboot --init >"$work/wineboot.log" 2>&1 ||
  { cat "$work/wineboot.log" >&2; fail "Wine cannot start on this machine"; }
WINEPREFIX=$template "$server" -w

echo "== core tests under Wine"
BRIXEL_WINE_TEMPLATE=$template ctest --test-dir "$out" --output-on-failure --no-tests=error

echo "== the real program"
rm -rf "$shots"
mkdir -p "$shots"
shot=$work/shot.png
# The main window's X window (the menu bar and the client area) and its
# geometry: wx, wy, ww, wh.
main_window() {
  local w
  for w in $(xdotool search --name '^Brixel$' 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    ww=$(awk '/ Width:/{print $2}' <<<"$info")
    wh=$(awk '/ Height:/{print $2}' <<<"$info")
    wx=$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")
    if [ "$ww" -gt 100 ] && [ "$wh" -gt 100 ]; then
      window=$w
      return 0
    fi
  done
  return 1
}
take_shot() { import -window root "$shot" 2>/dev/null; }
# The client area's colour at (x, y), as RRGGBB.
client_pixel() {
  convert "$shot" -format "%[hex:p{$((wx + $1)),$((client_top + $2))}]" info:
}
# Whether the rectangle (x, y, width, height) of the client area holds any
# pixel other than `colour`.
any_but() {
  local mean
  mean=$(convert "$shot" -crop "$3x$4+$((wx + $1))+$((client_top + $2))" +repage \
    -fill white +opaque "$5" -fill black -opaque "$5" -format '%[fx:maxima.r]' info:)
  [ "$mean" != 0 ]
}
# The lowest row of the board with a pixel other than black, -1 for none.
lowest_ink() {
  local box
  box=$(convert "$shot" -crop "158x318+$((wx + 2))+$((client_top + 2))" +repage \
    -fill white +opaque black -format '%@' info: 2>/dev/null)
  if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
    echo $((BASH_REMATCH[4] + BASH_REMATCH[2]))
  else
    echo -1
  fi
}
# Whether the rectangle (x, y, width, height) of the screen differs from
# what it was in the picture REFERENCE.
changed_since() {
  local region="$4x$5+$2+$3"
  take_shot &&
    [ "$(compare -metric AE <(convert "$1" -crop "$region" +repage png:-) \
      <(convert "$shot" -crop "$region" +repage png:-) null: 2>&1 || true)" != 0 ]
}

start() { # start PREFIX: the exe in a copy of the template
  local prefix=$1
  cp -a "$template/." "$prefix/"
  (cd "$(dirname "$exe")" && WINEPREFIX=$prefix exec "$wine" Brixel.exe) >"$work/brixel.log" 2>&1 &
  brixel=$!
  wait_for "the main window" main_window
  # The client area is the window less its menu bar, at the bottom.
  client_top=$((wy + wh - client_height))
  xdotool windowactivate "$window" 2>/dev/null || true
}
ended_with() { # ended_with CODE: the program ends, with that exit code
  local deadline=$((SECONDS + limit))
  while kill -0 "$brixel" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end"
    sleep 0.1
  done
  local code=0
  wait "$brixel" || code=$?
  [ "$code" -eq "$1" ] || fail "the program ended with exit code $code, not $1"
}

board_shown() {
  take_shot && [ "$(client_pixel 0 0)" = 808080 ] && [ "$(client_pixel 161 321)" = 808080 ] &&
    ! any_but 1 1 160 320 black && [ "$(client_pixel 200 25)" = FFEFD5 ]
}
menu_open() { take_shot && any_but 2 2 60 30 black; }
figure_below() { take_shot && [ "$(lowest_ink)" -gt "$1" ]; }
pause_banner() {
  take_shot && any_but 1 100 160 120 black &&
    [ "$(convert "$shot" -crop "160x120+$((wx + 1))+$((client_top + 100))" +repage \
      -fill black +opaque '#FF6347' -fill white -opaque '#FF6347' -format '%[fx:mean>0.05]' info:)" = 1 ]
}

client_height=323
start "$work/prefix1"
wait_for "the empty board" board_shown
cp "$shot" "$shots/started.png"
convert "$shot" -crop "162x322+$wx+$client_top" +repage "$work/board-wine.png"
[ "$ww" -eq 263 ] || fail "the client is $ww pixels wide, not 263"

# F10 selects the menu bar; Down opens File with New Game chosen.
cp "$shot" "$work/before-f10.png"
xdotool key F10
wait_for "the menu bar selected by F10" changed_since "$work/before-f10.png" "$wx" "$wy" 60 \
  $((client_top - wy))
xdotool key Down
wait_for "the File menu" menu_open
xdotool key Return
wait_for "a falling figure" figure_below 0
first=$(lowest_ink)
wait_for "the figure to fall" figure_below "$first"
cp "$shot" "$shots/falling.png"
xdotool key Escape
wait_for "the pause banner" pause_banner
cp "$shot" "$shots/paused.png"
xdotool key alt+F4
ended_with 0
echo "started, board shown, new game from the menu, a figure fell, paused, Alt+F4: exit code 0"

if [ -x "$linux_exe" ]; then
  # The empty board as the Linux build paints it, on the same display: the
  # same pixels, whatever the font engines make of the panel's text.
  QT_QPA_PLATFORM=xcb "$linux_exe" >"$work/linux.log" 2>&1 &
  linux=$!
  pids+=($linux)
  wait_for "the Linux build's window" main_window
  client_top=$((wy + wh - client_height))
  wait_for "the Linux build's board" board_shown
  convert "$shot" -crop "162x322+$wx+$client_top" +repage "$work/board-linux.png"
  kill "$linux"
  wait "$linux" 2>/dev/null || true
  differing=$(compare -metric AE "$work/board-wine.png" "$work/board-linux.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "the empty board differs from the Linux build's in $differing pixels"
  echo "the empty board is pixel-identical to the Linux build's"
fi

echo "== the real program at 1.5x (LogPixels 144)"
mkdir -p "$work/prefix2"
cp -a "$template/." "$work/prefix2/"
WINEPREFIX=$work/prefix2 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
  /d 144 /f >/dev/null 2>&1
WINEPREFIX=$work/prefix2 "$server" -w
template=$work/prefix2
client_height=485 # 323 at 1.5, rounded up
start "$work/prefix3"
[ "$ww" -eq 395 ] || fail "at 1.5x the client is $ww pixels wide, not 395"
scaled_board() {
  take_shot && [ "$(client_pixel 0 0)" = 808080 ] && [ "$(client_pixel 242 482)" = 808080 ] &&
    ! any_but 2 2 238 478 black
}
wait_for "the empty board at 1.5x" scaled_board
cp "$shot" "$shots/started-1.5x.png"
xdotool key alt+F4
ended_with 0
echo "at 1.5x: a 395 by 485 client with the board at that scale; exit code 0"
echo "test-windows: OK (screenshots in $shots)"
