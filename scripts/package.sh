#!/usr/bin/env bash
# Builds Brixel's Debian package for the Debian release this system runs and
# puts it in dist/, with its line in dist/SHA256SUMS; prints the package's
# path last.
#
#   scripts/package.sh
#
# The build runs on a copy of the source tree in a folder of its own, so a
# build cut short leaves nothing behind in the tree or in dist/. The version
# gets the release's suffix (~deb12u1 on Debian 12, ~deb13u1 on Debian 13):
# each release's build depends on its own Qt, and the suffixes keep the two
# packages apart in dist/ and upgrade one to the other. DEB_BUILD_OPTIONS
# is passed on (nocheck skips the unit tests); BRIXEL_JOBS caps the parallel
# build jobs (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

say() { echo "package: $*" >&2; }
die() { say "$*"; exit 1; }

[ -d debian ] || die "no debian/ folder in $src"
command -v apt-get >/dev/null && command -v dpkg >/dev/null ||
  die "this is not a Debian system (no apt-get or dpkg); the package is built on Debian 12 or 13"

codename='' version_id=''
if [ -r /etc/os-release ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  version_id=$(. /etc/os-release && echo "${VERSION_ID:-}")
fi

# The packaging tools and what the build needs, through the project's own
# package lists.
tools_missing() {
  local t
  for t in dpkg-buildpackage dpkg-checkbuilddeps dh dpkg-shlibdeps; do
    command -v "$t" >/dev/null || return 0
  done
  ! dpkg-checkbuilddeps debian/control >/dev/null 2>&1
}
if tools_missing; then
  say "installing the packaging tools and build dependencies (scripts/install-deps.sh build package)"
  scripts/install-deps.sh build package >&2 ||
    die "could not install the packaging tools; install debhelper, dpkg-dev and the build dependencies in debian/control"
fi
if ! missing=$(dpkg-checkbuilddeps debian/control 2>&1); then
  die "build dependencies still missing: ${missing#*: }"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-package.XXXXXX")
part=
cleanup() {
  [ -z "$part" ] || rm -f "$part"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

upstream=$(dpkg-parsechangelog -l debian/changelog -S Version | sed 's/-[^-]*$//')
tree=$work/brixel-$upstream
mkdir "$tree"
# The source without builds, package output or version control.
tar -C "$src" --exclude-vcs --exclude='./build*' --exclude=./dist --exclude=./out \
  --exclude=./.cache --exclude=./debian/.debhelper --exclude='./obj-*' -cf - . | tar -C "$tree" -xf -

case $version_id in
12 | 13)
  version="$(dpkg-parsechangelog -l debian/changelog -S Version)~deb${version_id}u1"
  maintainer=$(dpkg-parsechangelog -l debian/changelog -S Maintainer)
  base_time=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
  {
    printf 'brixel (%s) %s; urgency=medium\n\n' "$version" "$codename"
    printf '  * Build for Debian %s (%s).\n\n' "$version_id" "$codename"
    # A minute after the entry below: newer, as each entry must be, and the
    # same in every build, as reproducible builds need.
    printf ' -- %s  %s\n\n' "$maintainer" "$(date -R -u -d "@$((base_time + 60))")"
    cat debian/changelog
  } >"$tree/debian/changelog"
  ;;
*)
  say "this is ${codename:-an unknown release}, not Debian 12 or 13: building the version in debian/changelog as it is"
  ;;
esac

jobs=${BRIXEL_JOBS:-$(nproc)}
say "building in $tree with $jobs jobs"
(cd "$tree" && dpkg-buildpackage -b -us -uc -J"$jobs") >&2 || die "dpkg-buildpackage failed"

debs=("$work"/brixel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "the build made no single brixel .deb: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb" >/dev/null || die "$deb is not a readable package"

# Copied next to its place and renamed there: dist/ only ever holds whole
# packages, whatever file systems the two folders are on.
mkdir -p dist
name=$(basename "$deb")
part=dist/.$name.part
cp "$deb" "$part"
mv -f "$part" "dist/$name"
part=
scripts/write-sums.sh "dist/$name" >&2
say "made dist/$name"
echo "dist/$name"
