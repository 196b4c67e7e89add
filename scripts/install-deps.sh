#!/usr/bin/env bash
# Installs every package that building, running and testing Brixel needs.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev
  qt6-wayland
  fonts-liberation2 fonts-comic-neue fontconfig
  xvfb xauth xdotool imagemagick x11-utils
  openbox wmctrl weston libfaketime
  desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format-14
  g++-mingw-w64-x86-64-win32 wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
