#!/usr/bin/env bash
# Builds and tests Brixel again inside minimal systems of other Debian
# releases than the machine's, each made from the distribution's own packages
# by scripts/debian-system.sh (kept between runs under /var/cache):
#
#   scripts/test-releases.sh [RELEASE...]      default: trixie sid
#
# Debian 13 (trixie, Qt 6.8) runs the format check, the normal build with
# every ctest program, the install checks and the end-to-end check; Debian
# unstable (sid, Qt 6.11) the normal build with every ctest program. The
# fuzzing, Wine and sanitizer steps run on the machine itself.
set -euo pipefail
cd "$(dirname "$0")/.."

releases=("$@")
[ ${#releases[@]} -gt 0 ] || releases=(trixie sid)

for release in "${releases[@]}"; do
  case $release in
  trixie) groups=(build test) steps=(format build install e2e) ;;
  sid) groups=(build) steps=(build) ;;
  bookworm) groups=(build test) steps=(format build install e2e) ;;
  *) echo "test-releases: unknown release '$release' (known: trixie, sid, bookworm)" >&2; exit 2 ;;
  esac
  echo "== Debian $release: ${steps[*]}"
  start=$SECONDS
  system=$(scripts/debian-system.sh dev "$release" "${groups[@]}")
  # A build folder of the system's own, made anew: the source tree at /src
  # is shared with the machine's build.
  rm -rf "$system/var/tmp/brixel"
  scripts/debian-system.sh run "$system" env BRIXEL_BUILD_ROOT=/var/tmp/brixel \
    /src/scripts/test.sh "${steps[@]}"
  echo "== Debian $release: passed in $((SECONDS - start)) s"
done
