#!/usr/bin/env bash
# The Windows program, cross-built here and tried under Wine, in phases:
#
#   build      cross-builds the program, its tests, the installer and the zip
#              with MinGW-w64, warnings as errors; the exe is at most 1 MiB
#              and imports the system's DLLs alone. Then the exe, the
#              installer and the zip once more from a copy of the tree in a
#              deeper folder, with the same SOURCE_DATE_EPOCH: the same
#              bytes (scripts/same-bytes.sh says where they are not).
#              Meanwhile one Wine prefix is prepared (wineboot), to be copied
#              for every program start.
#   tests      the core and platform tests and the registry tests, each under
#              wine64 in its own copy of the prefix (ctest).
#   reference  the Linux build's off-screen pictures of the frame with no game
#              in each board look, at 1x and 1.5x (tests/tools/frame_picture).
#   play       the real exe on an Xvfb display under openbox, driven with
#              xdotool: the frame and the three looks pixel for pixel as the
#              Linux build's (the panel's text left out); Options, More...
#              with no game (values stored and read back with `wine reg
#              query`, the ranges' ends among them); About and its link (a
#              stand-in xdg-open logs what the default browser was asked to
#              open: no network); Help and its text where Wine's browser
#              engine shows nothing, and its keys; F10 to File, New Game; the
#              keys, the arrows with Alt held after a drop too; whole faces
#              on the board; Esc and the pause banner; the pause while
#              another program has the focus; More... greyed while the game
#              runs; File, Exit: exit code 0.
#   scale      the same frame and looks at 1.5x (LogPixels 144), a game's
#              faces at that scale, and Alt+F4 while it runs: exit code 0.
#   installer  the installer's silent install for the player alone (files,
#              with the last commit's time; Start-menu entry, Apps and
#              Features entry under HKCU, nothing under HKLM) and the
#              uninstall that Apps and Features runs (all of it gone, the
#              player's settings kept); the same for all users.
#
#   scripts/test-windows.sh [PHASE...]   (default: all; build always runs)
#
# The cross build goes to $BRIXEL_BUILD_ROOT/build-windows, the Linux build
# it takes its reference from to $BRIXEL_BUILD_ROOT/build (default: the
# source tree). Every program starts in a fresh copy of the prefix. Every
# wait is for what it checks, bounded by a generous limit; screenshots of
# what the program showed are kept in build-windows/test-windows-shots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build windows

. scripts/phases.sh test-windows tests reference play scale installer
phases_chosen "$@"
# The screen tests compare with the Linux build's pictures.
{ want play || want scale; } && ! want reference && phases+=(reference)

root=${BRIXEL_BUILD_ROOT:-.}
out=$root/build-windows
linux=$root/build
shots=$out/test-windows-shots
limit=60 # seconds for any one wait; only a fault reaches it

work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-windows.XXXXXX")
pids=()
wine=/usr/lib/wine/wine64 # Debian's wine64 keeps its loader off PATH
[ -x "$wine" ] || wine=$(command -v wine64)
server=$(dirname "$wine")/wineserver64
[ -x "$server" ] || server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
cleanup() {
  local prefix
  for prefix in "$work"/prefix*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  done
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
fail() {
  echo "test-windows: FAIL: $*" >&2
  # What the screen showed when a check gave up.
  [ -z "${shots_ready:-}" ] || import -window root "$shots/failed.png" 2>/dev/null || true
  exit 1
}
checks=0
ok() { # a check that held
  checks=$((checks + 1))
  echo "  ok: $*"
}
wait_for() { # wait_for DESCRIPTION COMMAND...: until the command succeeds
  local what=$1 deadline=$((SECONDS + limit))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "waited ${limit}s for $what"
    sleep 0.1
  done
}

export WINEDEBUG=-all
# No Mono download, and no prompt for one of Gecko that would wait: Wine's
# browser engine loads without Gecko and shows nothing, so Help takes the
# way a control that cannot show the page takes on Windows (it gives up
# after its wait and shows the page's text).
export WINEDLLOVERRIDES="mscoree=;control.exe=d"

# ---------------------------------------------------------------------------
phase build "cross build (MinGW-w64, warnings as errors), the installer and the zip"
# The prefix boots meanwhile: it needs neither the build nor a display.
template=$work/prefix-template
mkdir -p "$template"
(WINEPREFIX=$template DISPLAY= timeout 300 "$wine" wineboot --init &&
  WINEPREFIX=$template "$server" -w) >"$work/wineboot.log" 2>&1 &
boot=$!
pids+=("$boot")
scripts/build-windows.sh "$out" all packages
exe=$out/win32/Brixel.exe
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
installer=$out/dist/Brixel-$version-win64-setup.exe
zip=$out/dist/Brixel-$version-win64.zip

size=$(stat -c %s "$exe")
[ "$size" -le 1048576 ] || fail "Brixel.exe is $size bytes, more than 1 MiB"
ok "Brixel.exe is $size bytes, at most 1 MiB"
# The system's own DLLs that Windows always loads from its folder (known
# DLLs), and comctl32, which the manifest takes from its side-by-side store:
# a DLL of any other name would be looked for beside the exe first, where a
# planted file would take its place. Others are loaded from the system's
# folder at run time (winmm, atl).
system_dlls=(advapi32 comctl32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 user32)
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $imports; do
  [[ " ${system_dlls[*]} " == *" ${dll%.dll} "* ]] ||
    fail "Brixel.exe imports $dll, which is not a system DLL"
done
ok "it imports only system DLLs:" $imports
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listing" = "Brixel.exe help.htm " ] || fail "the zip holds: $listing"
unzip -p "$zip" Brixel.exe | cmp -s - "$exe" || fail "the zip's Brixel.exe is not the one built"
ok "$(basename "$zip") holds the exe and help.htm"

# Anyone who builds this commit gets the downloads' bytes: a second build
# from a copy of the tree in a deeper folder, so that a path or a time that
# goes into a file shows. The copy has no history, so it gets the first
# build's time.
again=$work/built/again/in/a/deeper/folder
again_start=$SECONDS
scripts/copy-tree.sh "$again/source" "$root" || fail "the tree could not be copied to $again/source"
SOURCE_DATE_EPOCH=$(cat "$out/win32/source-date-epoch") \
  "$again/source/scripts/build-windows.sh" "$again/build-windows" brixel packages >"$work/again.log" 2>&1 ||
  { tail -n 30 "$work/again.log" >&2; fail "the second build in $again failed"; }
downloads=(win32/Brixel.exe "dist/$(basename "$installer")" "dist/$(basename "$zip")")
scripts/same-bytes.sh "$out" "$again/build-windows" "${downloads[@]}" ||
  fail "a second build of the downloads in another folder gave other bytes (above)"
ok "Brixel.exe, the installer and the zip the same bytes when built again in $again ($((SECONDS - again_start)) s)"
rm -rf "$again"

wait "$boot" || { cat "$work/wineboot.log" >&2; fail "Wine cannot start on this machine"; }
ok "a Wine prefix prepared"

# ---------------------------------------------------------------------------
# An X display of our own with a window manager: without one Wine waits 2 s
# on every window it hides. Xvfb picks a free display number itself and
# names it once it listens, so that no other run can take it meanwhile.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
display_named() {
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  [ -s "$work/display" ]
}
wait_for "the X server" display_named
export DISPLAY=:$(head -n 1 "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox=$!
pids+=("$openbox")
wm_ready() {
  kill -0 "$openbox" 2>/dev/null || { cat "$work/openbox.log" >&2; fail "openbox ended"; }
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_for "openbox" wm_ready

# ---------------------------------------------------------------------------
if want tests; then
  phase tests "the core, platform and registry tests under wine64, a prefix copy each"
  BRIXEL_WINE_TEMPLATE=$template ctest --test-dir "$out" --output-on-failure --no-tests=error \
    --parallel "${BRIXEL_JOBS:-2}"
fi

# ---------------------------------------------------------------------------
if want reference; then
  phase reference "the Linux build's off-screen pictures of the frame"
  if [ ! -f "$linux/CMakeCache.txt" ]; then
    cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$linux" --parallel "${BRIXEL_JOBS:-2}" --target frame_picture
  for scale in 1 1.5; do
    mkdir -p "$work/reference-$scale"
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale "$linux/tests/frame_picture" \
      "$work/reference-$scale" 2>/dev/null | sed "s|^$work/|  |"
  done
fi

# ---------------------------------------------------------------------------
# The real program.
rm -rf "$shots"
mkdir -p "$shots"
shots_ready=1
shot=$work/shot.png
# A stand-in for the default browser: Wine's winebrowser hands web
# addresses to the first xdg-open on PATH.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/xdg-open.log"
EOF
chmod +x "$work/bin/xdg-open"
: >"$work/xdg-open.log"

starts=0
start() { # start [LOGPIXELS]: the exe in a fresh copy of the prepared prefix
  starts=$((starts + 1))
  prefix=$work/prefix$starts
  mkdir -p "$prefix"
  cp -a "$template/." "$prefix/"
  if [ -n "${1:-}" ]; then
    # The display scale that Windows keeps per user; the program asks for it
    # as it starts.
    WINEPREFIX=$prefix "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$1" /f >/dev/null 2>&1 || fail "LogPixels cannot be set"
  fi
  (cd "$(dirname "$exe")" && PATH=$work/bin:$PATH WINEPREFIX=$prefix exec "$wine" Brixel.exe) \
    >"$work/brixel.log" 2>&1 &
  brixel=$!
  window=
  wait_for "the main window" find_main_window
  wait_for "a client area of $cw by $ch pixels" geometry
  xdotool windowactivate "$window" 2>/dev/null || true
}
find_main_window() {
  local w
  for w in $(xdotool search --name '^Brixel$' 2>/dev/null); do
    [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Map State:/{print $3}')" = IsViewable ] || continue
    window=$w
    return 0
  done
  return 1
}
# The main window's client area on the screen now: cx, cy, its size cw, ch;
# wy, the top of the menu bar.
# Wine's X window holds the menu bar and the client area, this at its
# bottom; the frame is openbox's.
geometry() {
  local info
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  [ "$(awk '/Map State:/{print $3}' <<<"$info")" = IsViewable ] || return 1
  local x y w h
  x=$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")
  w=$(awk '/ Width:/{print $2}' <<<"$info")
  h=$(awk '/ Height:/{print $2}' <<<"$info")
  [ "$w" -eq "$cw" ] && [ "$h" -gt "$ch" ] || return 1
  cx=$x
  cy=$((y + h - ch))
  wy=$y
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
  # Its prefix goes with it: each is the size of a Windows installation.
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  rm -rf "$prefix"
}

take_shot() { import -window root "$shot" 2>/dev/null && geometry; }
keep_shot() { cp "$shot" "$shots/$1.png"; }
# The client area of the last screenshot, to a file.
client_to() { convert "$shot" -crop "${cw}x${ch}+$cx+$cy" +repage "$1"; }
# The device pixel where the design's coordinate v starts.
dev() { echo $(($1 * quarters / 4)); }
# The board's inside (10 by 20 cells of 16 design pixels), in device pixels:
# bx, by, bw, bh within the client.
board_box() {
  bx=$(dev 1) by=$(dev 1)
  bw=$(($(dev 161) - bx)) bh=$(($(dev 321) - by))
}
# The panel's text, filled over in a picture of the client: each label's
# band above its box and each counter's inside. Everything else of the frame
# is compared.
mask_text() { # IN OUT
  local draw="" top
  for top in 40 137 177 217; do
    draw+="rectangle $(dev 164),$(dev $((top - 18))) $(($(dev 262) - 1)),$(($(dev "$top") - 1)) "
  done
  for top in 137 177 217; do
    draw+="rectangle $(dev 180),$(dev $((top + 1))) $(($(dev 245) - 1)),$(($(dev $((top + 16))) - 1)) "
  done
  convert "$1" -fill magenta -draw "$draw" "$2"
}
differing() { # A B: the number of pixels that differ
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  echo "${n%% *}"
}
# The client shows the look's reference picture, less the panel's text.
shows_reference() { # LOOK
  take_shot || return 1
  client_to "$work/client.png"
  mask_text "$work/client.png" "$work/client-masked.png"
  mask_text "$work/reference-$scale/$1.png" "$work/reference-masked.png"
  last_difference=$(differing "$work/client-masked.png" "$work/reference-masked.png")
  [ "$last_difference" = 0 ]
}
same_as_linux() { # LOOK
  last_difference=
  local deadline=$((SECONDS + limit))
  until shows_reference "$1"; do
    if [ $SECONDS -ge $deadline ]; then
      cp "$work/client.png" "$shots/$1-$scale-wine.png"
      cp "$work/reference-$scale/$1.png" "$shots/$1-$scale-linux.png"
      compare "$work/client-masked.png" "$work/reference-masked.png" \
        "$shots/$1-$scale-difference.png" 2>/dev/null || true
      fail "the $1 look at ${scale}x differs from the Linux build's in ${last_difference:-?} pixels (see $shots)"
    fi
    sleep 0.1
  done
  keep_shot "$1-${scale}x"
  ok "the frame and the $1 look at ${scale}x: pixel-identical to the Linux build's, less the text"
}

# The non-black part of the board: "width height left top" within the
# board's inside, or nothing.
ink_box() {
  board_box
  local box
  box=$(convert "$shot" -crop "${bw}x${bh}+$((cx + bx))+$((cy + by))" +repage \
    -fill white +opaque black -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] &&
    [ "${BASH_REMATCH[1]}" -lt "$bw" ] || return 1
  echo "${BASH_REMATCH[*]:1}"
}
# The falling figure alone on the board: its box now (iw ih ix iy).
figure_shown() {
  take_shot || return 1
  board_box
  local box
  box=$(ink_box) || return 1
  read -r iw ih ix iy <<<"$box"
}
figure_moved() { # DX: the figure's box has moved DX device pixels across
  local left=$ix
  figure_shown && [ $((ix - left)) -eq "$1" ] || { ix=$left; return 1; }
}
figure_turned() { # W H: the box's size before a quarter turn
  figure_shown && [ "$iw" -eq "$2" ] && [ "$ih" -eq "$1" ]
}
figure_lower_than() { # Y: the figure's bottom lies below Y
  figure_shown && [ $((iy + ih)) -gt "$1" ]
}

# Whether only whole faces show in the picture: each row and column of
# non-black pixels comes in runs of exactly SIZE, the face of one cell
# (scripts/e2e.sh checks the Linux build the same way).
faces_only() { # FILE WIDTH HEIGHT SIZE
  local axis
  for axis in "1x$3" "$2x1"; do
    convert "$1" -fill white +opaque black -colorspace gray -scale "$axis!" txt:- |
      awk -F'[(,)]' -v size="$4" '
        NR > 1 { v = ($4 > 0); if (v) run++; else { if (run) runs[++n] = run; run = 0 } }
        END { if (run) runs[++n] = run
              if (n == 0) exit 1
              for (i = 1; i <= n; i++) if (runs[i] != size) exit 1 }' || return 1
  done
}
# A board with a dropped figure at its floor and the next one falling above
# it, a row of cells or more apart: the falling one's rows in the board, in
# ftop and fheight, and the landed ink below them in fpile (pixels). Where
# the falling one is does not matter otherwise: it holds for most of a fall,
# however slowly the screenshots come under load.
landed_and_falling() {
  take_shot || return 1
  board_box
  convert "$shot" -crop "${bw}x${bh}+$((cx + bx))+$((cy + by))" +repage "$work/board.png"
  local rows
  # Which rows of pixels hold ink: ink in the bottom row of cells, and the
  # ink above it in two parts, with at least a cell's height of black
  # between them (within a figure only the black line between faces).
  rows=$(convert "$work/board.png" -fill white +opaque black -colorspace gray -scale "1x$bh!" txt:- |
    awk -F'[(,)]' -v h="$bh" -v w="$bw" -v cell="$(dev 16)" '
      NR > 1 { ink[$2 + 0] = ($3 > 0); mean[$2 + 0] = $3 / 255 }
      END {
        for (y = h - cell; y < h && !ink[y]; y++);
        if (y == h) exit 1
        for (y = 0; y < h && !ink[y]; y++);
        top = y; last = y; gap = 0
        for (; y < h; y++) {
          if (!ink[y]) { gap++; continue }
          if (gap >= cell) break
          last = y; gap = 0
        }
        if (y == h) exit 1
        for (pile = 0; y < h; y++) pile += mean[y] * w
        printf "%d %d %d\n", top, last - top + 1, pile
      }') || return 1
  read -r ftop fheight fpile <<<"$rows"
}
# The falling figure's columns in the board (fleft, fwidth), with a dropped
# one at the floor.
falling_columns() {
  landed_and_falling || return 1
  local box
  box=$(convert "$work/board.png" -crop "${bw}x$fheight+0+$ftop" +repage \
    -fill white +opaque black -format '%@' info:)
  [[ $box =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] || return 1
  fwidth=${BASH_REMATCH[1]} fleft=${BASH_REMATCH[2]}
}
# DX: the falling figure has moved DX device pixels across. The same one:
# the landed ink has not changed by as much as two faces, as a lock would.
falling_moved() { # DX
  local left=$fleft width=$fwidth pile=$fpile
  falling_columns && [ $((fleft - left)) -eq "$1" ] && [ "$fwidth" -eq "$width" ] &&
    [ $(((fpile - pile) ** 2)) -lt $(($(dev 15) ** 4 * 4)) ] ||
    { fleft=$left fwidth=$width fpile=$pile; return 1; }
}
# The pause banner across the board's middle: a tomato run longer than any
# figure's face (faces of that colour lie apart by a black line).
banner_shown() {
  board_box
  [ "$(convert "$shot" -crop "${bw}x$(dev 30)+$((cx + bx))+$((cy + by + $(dev 145)))" +repage \
    -fill black +opaque '#FF6347' -fill white -opaque '#FF6347' \
    -morphology Erode "Rectangle:$(dev 20)x1" -format '%[fx:maxima.r]' info:)" = 1 ]
}
pause_banner() { take_shot && banner_shown; }
not_paused() { take_shot && ! banner_shown; }
# The open menu: Wine shows it as an X window of its own, without a name.
popup_window() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null |
    awk '/\(has no name\): \("brixel.exe"/ && $0 !~ / 1x1\+/ { print $1 }'); do
    local info
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    [ "$(awk '/Map State:/{print $3}' <<<"$info")" = IsViewable ] || continue
    px=$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")
    py=$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")
    pw=$(awk '/ Width:/{print $2}' <<<"$info")
    ph=$(awk '/ Height:/{print $2}' <<<"$info")
    return 0
  done
  return 1
}
no_popup() { ! popup_window; }
menu_bar_selected() { # the menu bar's look changed since before-f10.png
  import -window root "$shot" 2>/dev/null || return 1
  local region="${cw}x$((cy - wy))+$cx+$wy"
  [ "$(differing <(convert "$work/before-f10.png" -crop "$region" +repage png:-) \
    <(convert "$shot" -crop "$region" +repage png:-))" != 0 ]
}
# Opens the menu bar's menu number MENU (0 File, 1 Options, 2 About) with
# F10 and the arrows, as a player without a mouse does; the popup is then
# open with its first item chosen.
open_menu() { # MENU
  xdotool windowactivate "$window" 2>/dev/null || true
  take_shot || return 1
  cp "$shot" "$work/before-f10.png"
  xdotool key F10
  wait_for "the menu bar selected by F10" menu_bar_selected
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Right; done
  xdotool key Down
  wait_for "the menu open" popup_window
}
# Chooses item ITEM (counted from 0, separators left out) of the open menu.
choose() { # ITEM
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
  wait_for "the menu closed" no_popup
}
close_menu() {
  xdotool key Escape Escape
  wait_for "the menu closed" no_popup
}
# Dark pixels (menu text) in the last item of the open menu: More... in
# Options. A greyed item's text has none.
last_item_ink() {
  import -window root "$shot" 2>/dev/null || return 1
  convert "$shot" -crop "$((pw - 8))x18+$((px + 4))+$((py + ph - 22))" +repage \
    -colorspace gray -threshold 25% -negate -format '%[fx:mean*w*h]' info:
}
named_window() { # NAME: the X window of that name, in `named`
  named=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$named" ]
}
no_window() { ! named_window "$1"; }
# The window manager has made window ID the active one. Asking for it is not
# enough: openbox carries the request out later, and a key sent meanwhile
# goes where the focus was. Alt+F4 above all, which openbox takes itself
# and acts on the window it has focused: were that the main window behind a
# Help window or a dialog, it is disabled, and Wine ignores the close.
window_active() { # ID
  xdotool windowactivate "$1" 2>/dev/null
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
window_box() { # ID: nx ny nw nh of that window's client
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  nx=$(awk '/Absolute upper-left X:/{print $4}' <<<"$info")
  ny=$(awk '/Absolute upper-left Y:/{print $4}' <<<"$info")
  nw=$(awk '/ Width:/{print $2}' <<<"$info")
  nh=$(awk '/ Height:/{print $2}' <<<"$info")
}
reg_value() { # NAME: the player's stored value, as Wine's reg prints it
  WINEPREFIX=$prefix "$wine" reg query 'HKCU\Software\Pellamor\Brixel' /v "$1" 2>/dev/null |
    tr -d '\r' | awk -v n="$1" '$1 == n { print $2, $3 }'
}
stored() { # BEGIN LINES: the player's stored BeginLine and Lines
  [ "$(reg_value BeginLine)" = "REG_DWORD $(printf 0x%x "$1")" ] &&
    [ "$(reg_value Lines)" = "REG_DWORD $(printf 0x%x "$2")" ]
}
store() { # NAME NUMBER: stores a value as the game would have
  WINEPREFIX=$prefix "$wine" reg add 'HKCU\Software\Pellamor\Brixel' /v "$1" /t REG_DWORD \
    /d "$2" /f >/dev/null 2>&1 || fail "$1 cannot be stored"
}
browser_asked() { grep -qx 'http://pellamor.github.io/brixel' "$work/xdg-open.log"; }
underlined() { # the web address has a line under it now, and had none before
  import -window root "$shot" 2>/dev/null || return 1
  local region="$((nw * 70 / 191))x$((nh * 3 / 63))+$((nx + nw * 5 / 191))+$((ny + nh * 56 / 63))"
  [ "$(differing <(convert "$work/about-before.png" -crop "$region" +repage png:-) \
    <(convert "$shot" -crop "$region" +repage png:-))" != 0 ]
}
# The help text fills the Help window: many dark pixels of text below the
# notice (a browser control without a page shows none).
help_text_shown() {
  named_window Help && window_box "$named" || return 1
  import -window root "$shot" 2>/dev/null || return 1
  local dark
  dark=$(convert "$shot" -crop "$((nw - 40))x$((nh / 2))+$((nx + 20))+$((ny + nh / 3))" +repage \
    -colorspace gray -threshold 30% -negate -format '%[fx:mean*w*h]' info:)
  [ "${dark%.*}" -gt 1000 ]
}
help_text_area() { # SHOT: the part of the Help window's text that help_text_shown reads
  convert "$1" -crop "$((nw - 40))x$((nh / 2))+$((nx + 20))+$((ny + nh / 3))" +repage png:-
}
help_scrolled() {
  import -window root "$shot" 2>/dev/null || return 1
  [ "$(differing <(help_text_area "$work/help-top.png") <(help_text_area "$shot"))" != 0 ]
}


# ---------------------------------------------------------------------------
# The looks as the Options menu chooses them, each compared with the Linux
# build's picture; Empty last, as the game starts.
looks_as_linux() {
  same_as_linux empty
  open_menu 1 && choose 1
  same_as_linux lines
  open_menu 1 && choose 2
  same_as_linux pool
  open_menu 1 && choose 0
  same_as_linux empty
}
# New Game from the File menu, reached with F10.
new_game() {
  open_menu 0 && choose 0
  wait_for "a falling figure" figure_shown
}
# Drops the falling figure with Alt, then looks at the board while the next
# one falls: whole faces only, in each of three pictures.
drop_and_look() { # FACE: a face's size in device pixels
  xdotool key alt
  wait_for "the figure dropped to the floor and the next one falling" landed_and_falling
  keep_shot "dropped-${scale}x"
  local n
  for n in 1 2 3; do
    faces_only "$work/board.png" "$bw" "$bh" "$1" ||
      { keep_shot "faces-${scale}x-$n"; fail "a face on the board is not whole at ${scale}x (picture $n)"; }
    cp "$work/board.png" "$work/board-before.png"
    [ $n -lt 3 ] && wait_for "the next fall step" board_changed
  done
  ok "after a drop, whole faces of $1 pixels on the board at ${scale}x, in three pictures of the fall"
}
board_changed() {
  landed_and_falling && [ "$(differing "$work/board-before.png" "$work/board.png")" != 0 ]
}

# ---------------------------------------------------------------------------
if want play; then
  phase play "the real exe at 1x: looks, Options, About, Help, a game, File, Exit"
  scale=1 quarters=4 cw=263 ch=323
  start
  looks_as_linux

  # Options, More... with no game: available, and OK stores both values.
  open_menu 1
  more=$(last_item_ink)
  [ "${more%.*}" -gt 20 ] || { keep_shot more-idle; fail "More... is greyed with no game"; }
  ok "More... is available with no game"
  choose 3
  wait_for "the Options dialog" named_window Options
  # The begin level's spinner has the focus: 0 up to 3; Tab, the lines from
  # 10 up to 12; Enter is OK.
  xdotool key Up Up Up Tab Up Up Return
  wait_for "the Options dialog to close" no_window Options
  wait_for "BeginLine 3 and Lines 12 stored under HKCU" stored 3 12
  ok "Options: OK stored BeginLine 3 and Lines 12 (wine reg query)"
  # The ranges' ends as stored: the spinners show them as they are, so OK
  # stores them back unchanged, and Up at an end stays there. The dialog
  # stores before its window goes, so the values are final once it has.
  store BeginLine 19
  store Lines 100
  for keys in Return "Up Tab Up Return"; do
    open_menu 1 && choose 3
    wait_for "the Options dialog" named_window Options
    xdotool key $keys
    wait_for "the Options dialog to close" no_window Options
    stored 19 100 || fail "Options at the ranges' ends, $keys: OK stored BeginLine" \
      "$(reg_value BeginLine) and Lines $(reg_value Lines), not 19 and 100"
  done
  ok "Options: stored 19 and 100 show as they are; OK, and Up at the ends, keep them"
  # The game below at the begin level stored above: at level 19 a figure
  # falls a row in 80 ms, too fast to watch with screenshots.
  store BeginLine 3

  # About: the web address opens in the default browser; the box stays.
  open_menu 2 && choose 1
  wait_for "the About box" named_window 'About Brixel'
  about=$named
  window_box "$about"
  import -window root "$work/about-before.png"
  # The address's label, where the dialog's layout puts it in dialog units.
  xdotool mousemove $((nx + nw * 45 / 191)) $((ny + nh * 54 / 63))
  wait_for "the web address underlined under the pointer" underlined
  keep_shot about
  xdotool click 1
  wait_for "the default browser asked for the web address" browser_asked
  named_window 'About Brixel' || fail "the About box closed when its link was clicked"
  ok "About: the link asked the default browser for $(head -n 1 "$work/xdg-open.log"); the box stayed open"
  xdotool mousemove 0 0 key Return
  wait_for "the About box to close" no_window 'About Brixel'

  # Help: Wine has no browser engine here; the viewer shows the page's text.
  open_menu 2 && choose 0
  wait_for "the Help window" named_window Help
  wait_for "the help page's text in the Help window" help_text_shown
  keep_shot help
  ok "Help: the page's text shows where the browser control shows nothing"
  # The keys reach the text at once, though the browser control had them.
  cp "$shot" "$work/help-top.png"
  xdotool key ctrl+End
  wait_for "the help text at its end after Ctrl+End" help_scrolled
  ok "Help: the text takes the keys (Ctrl+End scrolled it)"
  wait_for "the Help window active" window_active "$named"
  xdotool key alt+F4
  wait_for "the Help window to close" no_window Help

  # A game, at the begin level just stored, played with the keys.
  new_game
  keep_shot new-game-1x
  xdotool key Left
  wait_for "the figure a column to the left" figure_moved -16
  xdotool key Right Right
  wait_for "the figure two columns to the right" figure_moved 32
  ok "Left and Right move the figure a column"
  # Space steps it down a row at once (from within a row to its end), where
  # falling by itself it takes more than a second a row; a few rows, as many
  # as lie below it.
  bottom=$((iy + ih))
  steps=$(((bh - bottom) / 16 - 1))
  [ "$steps" -le 4 ] || steps=4
  [ "$steps" -ge 2 ] || fail "the figure fell too far to try Space (its bottom at $bottom)"
  for ((i = 0; i < steps; i++)); do xdotool key space; done
  wait_for "the figure $steps rows lower" figure_lower_than $((bottom + steps * 16 - 16))
  ok "Space steps the figure down"
  # Turned only once it is well inside the board, where there is room. A
  # turn leaves the square one as it was: new games until another shape
  # falls.
  wait_for "the figure inside the board" figure_lower_than 64
  for ((games = 1; iw == ih; games++)); do
    [ "$games" -le 8 ] || fail "the square figure came first in 8 games running"
    new_game
    wait_for "the figure inside the board" figure_lower_than 64
  done
  w=$iw h=$ih
  xdotool key Up
  wait_for "the figure turned" figure_turned "$w" "$h"
  xdotool key Down
  wait_for "the figure turned back" figure_turned "$h" "$w"
  ok "Up turns the figure, Down turns it back"
  # Alt held down drops the figure; while it stays down the arrows come as
  # system keys (WM_SYSKEYDOWN), and they steer the next figure all the
  # same. Onto the floor, so that the next one falls long enough to be
  # watched.
  xdotool keydown alt
  wait_for "the figure dropped and the next one falling, Alt held" falling_columns
  xdotool key Left
  wait_for "the next figure a column to the left, Alt held" falling_moved -16
  xdotool keyup alt
  ok "with Alt held after a drop, Left moves the next figure"
  drop_and_look 15
  xdotool key Escape
  wait_for "the pause banner" pause_banner
  keep_shot paused-1x
  ok "Esc pauses the game and shows the banner"
  xdotool key Escape
  wait_for "the game to go on" not_paused

  # Another program takes the focus: the game pauses until the window has
  # it again.
  xmessage -geometry +10+10 "another program" >/dev/null 2>&1 &
  other_pid=$!
  wait_for "another program's window" named_window xmessage
  other=$named
  wait_for "the other program active" window_active "$other"
  wait_for "the pause banner while another program has the focus" pause_banner
  keep_shot deactivated-1x
  ok "another program took the focus: the game paused"
  wait_for "Brixel active again" window_active "$window"
  wait_for "the game to go on with the focus back" not_paused
  ok "with the focus back the game went on"
  kill "$other_pid" 2>/dev/null || true

  # More... is greyed while a game runs.
  open_menu 1
  more=$(last_item_ink)
  keep_shot more-in-game
  [ "${more%.*}" -eq 0 ] || fail "More... is available during a game"
  ok "More... is greyed while a game runs"
  close_menu

  # File, Exit: the worker ends and the program with it.
  open_menu 0 && choose 1
  ended_with 0
  ok "File, Exit: the program ended with exit code 0"
fi

# ---------------------------------------------------------------------------
if want scale; then
  phase scale "the real exe at 1.5x (LogPixels 144): looks, a game, Alt+F4"
  scale=1.5 quarters=6 cw=395 ch=485 # 263 by 323 at 1.5, rounded up
  start 144
  ok "at 1.5x the client is $cw by $ch"
  looks_as_linux
  new_game
  drop_and_look "$(dev 15)"
  # Closed during a game: the worker ends and the program with it.
  wait_for "the main window active" window_active "$window"
  xdotool key alt+F4
  ended_with 0
  ok "Alt+F4 during a game: the program ended with exit code 0"
fi

# ---------------------------------------------------------------------------
if want installer; then
  phase installer "silent install and uninstall, for the player alone and for all users"
  prefix=$work/prefix-installer
  mkdir -p "$prefix"
  cp -a "$template/." "$prefix/"
  on_wine() { WINEPREFIX=$prefix "$wine" "$@"; }
  unix_path() { on_wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
  folder() { on_wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
  uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Brixel'
  # The Apps and Features entry under ROOT, as Wine's reg prints it: in
  # $listing, one value a line, "NAME TYPE DATA".
  read_entry() { # ROOT
    listing=$(on_wine reg query "$1\\$uninstall_key" 2>&1 | tr -d '\r')
  }
  entry() { # NAME: a value of the entry read last
    awk -v n="$1" '$1 == n { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }' <<<"$listing"
  }
  has_key() { on_wine reg query "$1" >/dev/null 2>&1; }
  gone() { [ ! -e "$1" ]; }
  # Installs for whom $1 says (me, all), checks what it put in place, then
  # uninstalls as Apps and Features does and checks that all of it went.
  install_and_uninstall() {
    local root other dir shortcut
    if [ "$1" = me ]; then
      root=HKCU other=HKLM
      on_wine "$installer" /S || fail "the installer failed"
      dir="$(folder LOCALAPPDATA)\\Programs\\Brixel"
      shortcut="$(folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Brixel.lnk"
    else
      root=HKLM other=HKCU
      on_wine "$installer" /S /AllUsers || fail "the installer failed for all users"
      dir="$(folder ProgramW6432)\\Brixel"
      shortcut="$(folder ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Brixel.lnk"
    fi
    local udir ushortcut
    udir=$(unix_path "$dir")
    ushortcut=$(unix_path "$shortcut")
    cmp -s "$udir/Brixel.exe" "$exe" && cmp -s "$udir/help.htm" resources/help.htm &&
      [ -f "$udir/uninstall.exe" ] || fail "the files are not in $dir"
    # The installer keeps the time it was given, the last commit's, to two
    # seconds: an odd second comes out as the even one below it (makensis
    # keeps its files' times so; Wine itself copies an odd second as it is).
    local epoch
    epoch=$(cat "$out/win32/source-date-epoch")
    [ "$(stat -c %Y "$udir/Brixel.exe")" = "$((epoch - epoch % 2))" ] ||
      fail "the installed Brixel.exe has the time $(stat -c %y "$udir/Brixel.exe"), not the last commit's"
    tr -d '\0' <"$ushortcut" | grep -qF 'Brixel.exe' || fail "no Start-menu entry at $shortcut"
    local name expected listing
    read_entry $root
    while IFS='|' read -r name expected; do
      [ "$(entry "$name")" = "$expected" ] ||
        fail "$root's entry: $name is '$(entry "$name")', not '$expected'; reg query says:
$listing"
    done <<VALUES
DisplayName|Brixel
DisplayVersion|$version
Publisher|Pellamor
DisplayIcon|$dir\\Brixel.exe,0
InstallLocation|$dir
UninstallString|"$dir\\uninstall.exe"
QuietUninstallString|"$dir\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
VALUES
    local kib
    kib=$(($(entry EstimatedSize)))
    [ "$kib" -ge $((size / 1024)) ] || fail "EstimatedSize is $kib KiB"
    ! has_key "$other\\$uninstall_key" || fail "an entry under $other too"
    ok "installed for $1: the files in $dir, the Start-menu entry, the Apps and Features entry under $root ($kib KiB), none under $other"

    # The player's settings, as the game stores them.
    on_wine reg add 'HKCU\Software\Pellamor\Brixel' /v Lines /t REG_DWORD /d 7 /f >/dev/null 2>&1
    # What Apps and Features runs for a quiet uninstall: the uninstaller
    # copies itself away and removes the folder it lay in.
    local quiet
    quiet=$(entry QuietUninstallString)
    [[ $quiet =~ ^\"(.*)\"\ /S$ ]] || fail "QuietUninstallString: $quiet"
    on_wine "${BASH_REMATCH[1]}" /S || fail "the uninstaller failed"
    wait_for "the folder removed" gone "$udir"
    wait_for "the Start-menu entry removed" gone "$ushortcut"
    ! has_key "$root\\$uninstall_key" || fail "the Apps and Features entry stayed"
    [ "$(reg_value Lines)" = "REG_DWORD 0x7" ] || fail "the player's settings went"
    ok "uninstalled for $1: folder, Start-menu entry and Apps and Features entry gone; the settings kept"
  }
  install_and_uninstall me
  install_and_uninstall all
fi

phases_done
echo "test-windows: OK: $checks checks held (screenshots in $shots)"
