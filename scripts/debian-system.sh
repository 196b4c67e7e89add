#!/usr/bin/env bash
# Minimal Debian systems made from the distribution's own packages, for
# building and testing Brixel on other releases than the machine's.
#
#   scripts/debian-system.sh base RELEASE        prints the folder of an untouched
#                                                minbase system (made when missing
#                                                or stale); copy it, never use it
#   scripts/debian-system.sh fresh RELEASE DIR   makes DIR a fresh copy of that base
#   scripts/debian-system.sh dev RELEASE [GROUP...]
#                                                prints the folder of a system with
#                                                what building and testing needs
#                                                (install-deps.sh's groups)
#   scripts/debian-system.sh run DIR CMD...      runs CMD as root inside DIR, with
#                                                this source tree at /src
#
# RELEASE is a Debian suite name (bookworm, trixie, sid). The systems are kept
# under $BRIXEL_SYSTEMS (default /var/cache/brixel-systems) and made anew when
# older than a week, when the making was cut short, or when the way of making
# them changed (the version below). Several runs may use one system at once:
# each mounts in a mount namespace of its own, and a system is made anew only
# while nobody runs in it.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
store=${BRIXEL_SYSTEMS:-/var/cache/brixel-systems}
mirror=${BRIXEL_MIRROR:-http://deb.debian.org/debian}
max_age_days=7

die() { echo "debian-system: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"

check_release() {
  case $1 in
  bookworm | trixie | sid) ;;
  *) die "unknown release '$1' (known: bookworm, trixie, sid)" ;;
  esac
}

# Raise when a made system would no longer do; install-deps.sh runs at every
# use, so new packages need no new version.
recipe() { echo "brixel-system 1"; }

fresh_enough() {  # DIR: made completely, by this recipe, within the week
  local stamp=$1/.brixel-made
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(recipe)" ] &&
    [ -n "$(find "$stamp" -mtime -"$max_age_days")" ]
}

ensure_tools() {
  command -v debootstrap >/dev/null && return 0
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
}

make_base() {  # RELEASE DIR
  local release=$1 dir=$2 tmp=$2.making
  ensure_tools
  rm -rf "$tmp"
  echo "debian-system: making a minimal $release in $dir" >&2
  debootstrap --variant=minbase "$release" "$tmp" "$mirror" >"$store/$release-debootstrap.log" 2>&1 ||
    { tail -n 20 "$store/$release-debootstrap.log" >&2; die "debootstrap $release failed"; }
  if [ "$release" = sid ]; then
    # The reachable copy of unstable is frozen, so its Release file has
    # expired; this system's apt, and only this system's, overlooks the date.
    echo 'Acquire::Check-Valid-Until "false";' >"$tmp/etc/apt/apt.conf.d/99brixel-frozen-mirror"
  fi
  # A package's services must not start inside the test system.
  printf '#!/bin/sh\nexit 101\n' >"$tmp/usr/sbin/policy-rc.d"
  chmod +x "$tmp/usr/sbin/policy-rc.d"
  recipe >"$tmp/.brixel-made"
  rm -rf "$dir"
  mv "$tmp" "$dir"
}

base_of() {  # RELEASE: prints the base's folder
  local dir=$store/$1-base
  mkdir -p "$store"
  lock_system "$dir" exclusive
  fresh_enough "$dir" || make_base "$1" "$dir"
  exec {lock_fd}>&-
  lock_fd=
  echo "$dir"
}

# Holds the system's lock for the rest of this process: shared to run in it,
# exclusive to make it anew, so that no run loses its files to a remake.
lock_system() {  # DIR shared|exclusive
  exec {lock_fd}>>"$1.lock"
  flock "--$2" "$lock_fd"
}

run_in() {  # DIR CMD...: in a mount namespace of this run's own
  local root
  root=$(realpath "$1")
  shift
  [ -n "${lock_fd:-}" ] || lock_system "$root" shared
  # The mounts vanish with the namespace, however the run ends, and no other
  # run or remake ever sees them.
  unshare --mount --propagation private "$src/scripts/debian-system.sh" _inside "$root" "$@"
}

inside() {  # DIR CMD...: mounts the system's /proc, /sys, /dev and /src, then runs CMD
  local root=$1
  shift
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mkdir -p "$root/src"
  mount --bind "$src" "$root/src"
  mkdir -p "$root/tmp" && chmod 1777 "$root/tmp"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI="${CI:-}" TERM="${TERM:-dumb}" "$@"
}

dev_of() {  # RELEASE GROUP...: prints the development system's folder
  local release=$1 base dir=$store/$1-dev
  shift
  base=$(base_of "$release")
  lock_system "$dir" shared
  if ! fresh_enough "$dir"; then
    exec {lock_fd}>&-
    lock_system "$dir" exclusive
    if ! fresh_enough "$dir"; then
      echo "debian-system: making a development system for $release in $dir" >&2
      rm -rf "$dir" "$dir.making"
      cp -a "$base" "$dir.making"
      run_in "$dir.making" /src/scripts/install-deps.sh "$@" >&2
      recipe >"$dir.making/.brixel-made"
      mv "$dir.making" "$dir"
    fi
  fi
  # Quick when nothing is missing; brings the groups asked for now.
  run_in "$dir" /src/scripts/install-deps.sh "$@" >&2
  echo "$dir"
}

command=${1:-}
case $command in
base)
  check_release "${2:?RELEASE}"
  base_of "$2"
  ;;
fresh)
  check_release "${2:?RELEASE}"
  [ -n "${3:-}" ] || die "usage: fresh RELEASE DIR"
  base=$(base_of "$2")
  lock_system "$base" shared
  rm -rf "$3"
  cp -a "$base" "$3"
  ;;
dev)
  check_release "${2:?RELEASE}"
  release=$2
  shift 2
  dev_of "$release" "$@"
  ;;
run)
  [ -d "${2:-}" ] || die "usage: run DIR CMD..."
  dir=$2
  shift 2
  run_in "$dir" "$@"
  ;;
_inside)
  shift
  inside "$@"
  ;;
*)
  die "usage: $0 base|fresh|dev RELEASE [DIR] | run DIR CMD..."
  ;;
esac
