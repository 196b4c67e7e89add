#!/usr/bin/env bash
# Installs the packages that building, running and testing Brixel need, on
# Debian 12 (bookworm), Debian 13 (trixie) and Debian unstable (sid).
# Quiet and quick when everything is already there.
#
#   scripts/install-deps.sh [GROUP...]   (default: every group)
#
# Groups: build (compile and run the game), test (the format check, the real
# program on X11 and Wayland, the install checks), windows (the Windows
# program cross-compiled with MinGW-w64, its installer (NSIS) and zip, its
# tests and the program itself run under Wine on an X display), web (the
# core built with Emscripten and its tests run under node; the browser
# page's tests in headless Chromium, driven through ChromeDriver by
# Selenium, their screenshots read with PIL), fuzz (libFuzzer), package (the
# Debian package and its checks).
#
# The web group's names are those of Debian 12, where CI runs that step;
# Debian 13 carries the same names as far as is known here, which is not
# tried.
#
# A name like "a|b" takes the first of the two that the running release
# carries: releases rename packages (versioned clang tools, fonts), and no
# single name exists in all of them.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake ninja-build pkg-config git xvfb xauth
           qt6-base-dev qt6-base-private-dev qt6-wayland libxcb1-dev
           fonts-liberation2|fonts-liberation fonts-comic-neue fontconfig doctest-dev"
  [test]="clang-format xvfb xauth xdotool imagemagick x11-utils
          openbox wmctrl weston libfaketime desktop-file-utils appstream"
  [windows]="g++-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-posix wine64|wine
             cmake ninja-build doctest-dev fonts-liberation2|fonts-liberation
             xvfb xauth x11-utils openbox xdotool imagemagick nsis zip unzip"
  [web]="emscripten nodejs cmake ninja-build doctest-dev
         chromium chromium-headless-shell chromium-driver python3-selenium python3-pil gzip"
  [fuzz]="clang libclang-rt-dev"
  [package]="debhelper dpkg-dev lintian fakeroot"
)
order=(build test windows web fuzz package)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${order[@]}")

entries=()
for g in "${wanted[@]}"; do
  [ -n "${groups[$g]+set}" ] || { echo "install-deps: unknown group '$g' (groups: ${order[*]})" >&2; exit 2; }
  read -r -a words <<<"$(echo ${groups[$g]})"
  entries+=("${words[@]}")
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Entries none of whose names is installed yet.
missing=()
for entry in "${entries[@]}"; do
  done_already=
  IFS='|' read -r -a names <<<"$entry"
  for n in "${names[@]}"; do installed "$n" && { done_already=1; break; }; done
  [ -n "$done_already" ] || missing+=("$entry")
done
[ ${#missing[@]} -eq 0 ] && exit 0

release="an unknown system"
[ -r /etc/os-release ] && release=$(. /etc/os-release && echo "${PRETTY_NAME:-$ID}")
codename=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
known="Debian 12 (bookworm), Debian 13 (trixie) and Debian unstable (sid)"
case $codename in
bookworm | trixie | sid | forky) ;;
*)
  echo "install-deps: this is $release; the package names here are known for $known."
  echo "install-deps: trying the same names with this system's apt."
  ;;
esac
command -v apt-get >/dev/null || {
  echo "install-deps: no apt-get on $release; install by hand the equivalents of: ${missing[*]}" >&2
  exit 1
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq ||
  { echo "install-deps: apt-get update failed on $release; its package lists are needed first" >&2; exit 1; }

has_candidate() {
  local c
  c=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
  [ -n "$c" ] && [ "$c" != "(none)" ]
}

chosen=()
unavailable=()
for entry in "${missing[@]}"; do
  IFS='|' read -r -a names <<<"$entry"
  pick=
  for n in "${names[@]}"; do has_candidate "$n" && { pick=$n; break; }; done
  if [ -n "$pick" ]; then chosen+=("$pick"); else unavailable+=("${entry//|/ or }"); fi
done
if [ ${#unavailable[@]} -gt 0 ]; then
  echo "install-deps: $release offers none of: ${unavailable[*]}" >&2
  echo "install-deps: the names are known for $known; on another system install their equivalents by hand." >&2
  exit 1
fi

echo "Installing: ${chosen[*]}"
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${chosen[@]}" >/dev/null ||
  { echo "install-deps: apt-get could not install these on $release: ${chosen[*]}" >&2; exit 1; }
