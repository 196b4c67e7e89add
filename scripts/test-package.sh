#!/usr/bin/env bash
# Builds Brixel's Debian package for a release twice and compares the two
# byte for byte, checks it with lintian, then installs it on a fresh minimal
# system of that release, runs it there and purges it again.
#
#   scripts/test-package.sh bookworm|trixie
#
# The package is built on this machine when it runs RELEASE, otherwise in the
# release's development system (scripts/debian-system.sh dev RELEASE build
# package). The first build is what scripts/package.sh does for a newcomer,
# the package's own tests included (DEB_BUILD_OPTIONS=nocheck skips them);
# the second runs in a deeper folder without the tests, and must give the
# same bytes: no time or build path may go into the package, and leaving
# out the tests must not change it, as Debian's build profiles require
# (scripts/same-bytes.sh, and the file inside that differs). The fresh system is a throwaway copy of the untouched minimal
# base, and gets nothing but the package and what apt pulls for it; the
# installed program runs inside it, its window on an Xvfb of this machine
# (display :95 for trixie, :96 for bookworm; BRIXEL_PACKAGE_DISPLAY chooses
# another), driven by this machine's xdotool and read by its ImageMagick.
# Every lintian warning must be listed in the README with its reason; an
# error fails. BRIXEL_JOBS (default 2) caps the build jobs.
# BRIXEL_PACKAGE_DEB=dist/....deb checks that package instead of building
# any.
set -euo pipefail
cd "$(dirname "$0")/.."

release=${1:-}
case $release in
bookworm) display=${BRIXEL_PACKAGE_DISPLAY:-:96} ;;
trixie) display=${BRIXEL_PACKAGE_DISPLAY:-:95} ;;
*) echo "usage: $0 bookworm|trixie" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "test-package: needs root (chroot)" >&2; exit 1; }

build_options=${DEB_BUILD_OPTIONS-}
jobs=${BRIXEL_JOBS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-test-package.XXXXXX")
# On the disk of the systems' store: the copy is quick there, and large.
fresh=$(mktemp -d /var/tmp/brixel-fresh-"$release".XXXXXX)
pids=()

# A fresh system is only ever removed with nothing mounted inside: a bind
# mount left by a run cut short would take /src or /dev with it.
remove_fresh() {
  local m
  [ -d "$fresh" ] || return 0
  while read -r m; do umount -l "$m" 2>/dev/null || true; done < <(
    awk -v root="$(realpath "$fresh")/" 'index($2 "/", root) == 1 { print $2 }' /proc/mounts | sort -r)
  if awk -v root="$(realpath "$fresh")/" 'index($2 "/", root) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "test-package: $fresh still has mounts inside; left in place" >&2
    return 0
  fi
  rm -rf "$fresh"
}
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  remove_fresh
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Each step's time, for the summary at the end: CI has a time budget.
step_start=$SECONDS
step_name=
times=()
step() {
  [ -z "$step_name" ] || times+=("$((SECONDS - step_start)) s  $step_name")
  step_name=$*
  step_start=$SECONDS
  echo "test-package: == $*"
}
fail() { echo "test-package: FAILED: $*" >&2; exit 1; }
wait_for() {  # seconds, command...: polls every 0.2 s
  local tries=$(($1 * 5))
  shift
  for ((; tries > 0; tries--)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  return 1
}
in_fresh() { scripts/debian-system.sh run "$fresh" "$@"; }
# This machine's X tools drive the window check.
scripts/install-deps.sh test

# ---- build, twice ----
host=$( (. /etc/os-release && echo "${VERSION_CODENAME:-}") || true)
# package OPTIONS [deeper]: scripts/package.sh with DEB_BUILD_OPTIONS, its
# build folder a deeper one when asked; prints the package's path in dist/.
if [ "$host" = "$release" ]; then
  package() {
    local tmp=${TMPDIR:-/tmp}
    if [ -n "${2:-}" ]; then
      tmp=$work/again/in/a/deeper/folder
      mkdir -p "$tmp"
    fi
    TMPDIR=$tmp DEB_BUILD_OPTIONS=$1 BRIXEL_JOBS=$jobs scripts/package.sh | tail -n1
  }
  lint() { lintian "$@"; }
else
  step "the $release development system"
  dev=$(scripts/debian-system.sh dev "$release" build package)
  package() {
    scripts/debian-system.sh run "$dev" env DEB_BUILD_OPTIONS="$1" BRIXEL_JOBS="$jobs" deeper="${2:-}" sh -c '
      [ -n "$deeper" ] || exec /src/scripts/package.sh
      top=$(mktemp -d /tmp/brixel-again.XXXXXX) || exit 1
      mkdir -p "$top/in/a/deeper/folder" &&
        TMPDIR=$top/in/a/deeper/folder /src/scripts/package.sh
      code=$?
      rm -rf "$top"
      exit $code' | tail -n1
  }
  lint() { scripts/debian-system.sh run "$dev" sh -c 'cd /src && exec lintian "$@"' lintian "$@"; }
fi
# The files inside two packages that differ, or that only their files'
# times, modes or order do.
which_differ() { # FIRST SECOND
  local d
  for d in "$1" "$2"; do
    dpkg-deb -R "$d" "$d.unpacked" || return 0
  done
  if scripts/same-bytes.sh "$1.unpacked" "$2.unpacked" >/dev/null 2>&1; then
    echo "test-package: every file inside is the same; their times, modes or order differ (dpkg-deb -c on each)" >&2
  else
    scripts/same-bytes.sh "$1.unpacked" "$2.unpacked" || true
  fi
}
if [ -n "${BRIXEL_PACKAGE_DEB:-}" ]; then
  step "the package given, $BRIXEL_PACKAGE_DEB"
  deb=$BRIXEL_PACKAGE_DEB
else
  step "building the $release package${build_options:+ (DEB_BUILD_OPTIONS=$build_options)}"
  deb=$(package "$build_options") || fail "scripts/package.sh failed"
  [ -f "$deb" ] || fail "scripts/package.sh made no package"
  mkdir -p "$work/first" "$work/second"
  cp "$deb" "$work/first/"

  # Anyone who builds this commit for this release gets these bytes.
  step "the $release package again, in a deeper folder, without its tests"
  again=$(package nocheck deeper) || fail "scripts/package.sh failed the second time"
  [ "$(basename "$again")" = "$(basename "$deb")" ] || fail "the second build made $again, not $deb"
  cp "$again" "$work/second/"
  name=$(basename "$deb")
  if ! scripts/same-bytes.sh "$work/first" "$work/second" "$name"; then
    which_differ "$work/first/$name" "$work/second/$name"
    fail "two builds of the $release package differ (above)"
  fi
  echo "test-package: two builds of $name are the same bytes"
fi
[ -f "$deb" ] || fail "no package at $deb"
echo "test-package: $deb"
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}

# ---- lintian ----
step "lintian"
lint --display-info --fail-on error "$deb" | tee "$work/lintian.txt" ||
  fail "lintian reports errors (or did not run)"
unlisted=()
while read -r tag; do
  grep -q "^- \`$tag\`" README.md || unlisted+=("$tag")
done < <(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian.txt" | sort -u)
[ ${#unlisted[@]} -eq 0 ] || fail "lintian warnings not listed with their reason in the README: ${unlisted[*]}"

# ---- install on a fresh system ----
step "a fresh minimal $release"
scripts/debian-system.sh fresh "$release" "$fresh"
in_fresh sh -c 'test ! -e /usr/games/brixel && ! dpkg-query -W brixel' >/dev/null 2>&1 ||
  fail "the fresh system already has brixel"
# Names like ours that the system has before: the purge must get back to them.
names_like_ours() {
  in_fresh find / -xdev \( -path /src -o -path /proc -o -path /sys -o -path /dev -o -path /tmp/player \) \
    -prune -o \( -iname '*brixel*' -print \) | sort
}
names_like_ours >"$work/names-before.txt"

step "apt-get install ./$deb"
in_fresh sh -c "cd /src && apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./$deb" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log"; fail "apt-get install ./$deb"; }
grep -E '^(Setting up|The following NEW)' "$work/install.log" | head -n 3 || true
echo "test-package: $(grep -c '^Setting up' "$work/install.log") packages set up"
in_fresh dpkg-query -L brixel >"$work/files.txt"

answer=$(in_fresh /usr/games/brixel --version) || fail "brixel --version failed"
[ "$answer" = "Brixel $upstream" ] || fail "brixel --version answered '$answer', not 'Brixel $upstream'"
echo "test-package: /usr/games/brixel --version: $answer"
answer=$(in_fresh env PATH=/usr/bin:/bin:/usr/games brixel --version) || fail "brixel on the PATH failed"
[ "$answer" = "Brixel $upstream" ] || fail "brixel on the PATH answered '$answer'"

# ---- the window, a game and the help page ----
step "the installed program on Xvfb $display"
n=${display#:}
[ ! -e "/tmp/.X$n-lock" ] || fail "display $display is taken (/tmp/.X$n-lock)"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for 60 xdpyinfo || { cat "$work/xvfb.log"; fail "Xvfb $display did not start"; }

# The program reaches the server through its abstract socket, which the
# system's own /tmp does not hide. A home of its own keeps settings away from
# everything else.
scripts/debian-system.sh run "$fresh" env DISPLAY="$display" HOME=/tmp/player \
  XDG_RUNTIME_DIR=/tmp/player/run sh -c 'mkdir -p -m 0700 /tmp/player/run && exec /usr/games/brixel' \
  >"$work/brixel.log" 2>&1 &
runner=$!
pids+=("$runner")
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_window() { [ -n "$(find_window "$1")" ]; }
wait_for 120 has_window Brixel || { cat "$work/brixel.log"; fail "the main window did not appear"; }
main=$(find_window Brixel)
app=$(xdotool getwindowpid "$main")
pids+=("$app")
info=$(xwininfo -id "$main")
X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
# The client area is the bottom 263 by 323 pixels, below the menu bar.
top=$((Y + HEIGHT - 323))
pixel() {  # r,g,b of the pixel at client (x, y)
  import -window root -crop "1x1+$((X + $1))+$((top + $2))" "$work/p.png"
  convert "$work/p.png" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
next_filled() {  # the next-figure box shows a figure: a game runs
  local x y
  for x in 195 211 227; do
    for y in 58 74 90; do [ "$(pixel $x $y)" != "0,0,0" ] && return 0; done
  done
  return 1
}
board_drawn() { [ "$(pixel 0 0)" = "128,128,128" ] && [ "$(pixel 80 160)" = "0,0,0" ]; }
popups() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
menu_open() { [ "$(popups)" -gt "$windows" ]; }
choose() {  # menu x, keys: opens the menu bar's menu with the mouse, then keys
  windows=$(popups)
  xdotool mousemove $((X + $1)) $((Y + 8)) click 1
  wait_for 30 menu_open || fail "the menu at x $1 did not open"
  shift
  xdotool key "$@"
}

wait_for 60 board_drawn || fail "the main window shows no empty board"
next_filled && fail "a figure in the next box before any game"
choose 20 Down Return # File, New Game
wait_for 60 next_filled || fail "File, New Game started no game"
echo "test-package: the window shows, File, New Game starts a game"

choose 124 Down Return # About, Help
wait_for 60 has_window Help || fail "About, Help opened no help window"
help=$(find_window Help)
# The page's headings are its own red; the page shown for a missing file has
# none.
red() {
  import -window "$help" "$work/help.png" &&
    [ "$(convert "$work/help.png" txt:- | grep -ci '#C83C23')" -gt 50 ]
}
wait_for 60 red || fail "the help window does not show the installed help page"
echo "test-package: About, Help shows the help page"
in_fresh sh -c 'grep -q "<title>Brixel Help</title>" /usr/lib/games/brixel/help.htm' ||
  fail "no help page beside the installed executable"

kill "$app"
wait "$runner" 2>/dev/null || true
if grep -Ei 'could not (load|find) the qt platform plugin|cannot open|error' "$work/brixel.log"; then
  fail "the program reported the above"
fi

# ---- purge ----
step "apt-get purge brixel"
in_fresh sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q brixel' >"$work/purge.log" 2>&1 ||
  { tail -n 20 "$work/purge.log"; fail "apt-get purge brixel"; }
in_fresh sh -c '! dpkg-query -W -f="\${Status}\n" brixel 2>/dev/null | grep -q .' ||
  fail "dpkg still knows brixel after the purge"
# Left are only folders other packages still own or fill.
in_fresh bash -c 'while read -r f; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    if [ -d "$f" ] && [ ! -L "$f" ]; then
      dpkg-query -S "$f" >/dev/null 2>&1 || [ -n "$(ls -A "$f")" ] || echo "$f"
    else
      echo "$f"
    fi
  done' <"$work/files.txt" >"$work/left.txt"
# Nor anything of the package made by other means (caches, maintainer
# scripts): no new name of ours anywhere but in the player's home.
names_like_ours | comm -13 "$work/names-before.txt" - >>"$work/left.txt"
[ ! -s "$work/left.txt" ] || { cat "$work/left.txt"; fail "the purge left the files above"; }
echo "test-package: the purge left none of the package's $(wc -l <"$work/files.txt") paths"

step "done"
echo "test-package: times:"
printf '  %s\n' "${times[@]}"
echo "test-package: the $release package $deb passed"
