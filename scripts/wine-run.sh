#!/usr/bin/env bash
# Runs one Windows program under wine64 in a Wine prefix of its own, made
# for this run and removed afterwards: state one program leaves in a prefix
# (registry keys, their permissions) must not reach the next. The exit code
# is the program's.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#
# BRIXEL_WINE_TEMPLATE names a prefix prepared once (wineboot --init, 9-14 s)
# to be copied for each run (about 3 s); without it each run boots its own.
# ctest uses this script as the cross build's emulator.
set -euo pipefail

wine=/usr/lib/wine/wine64 # Debian's wine64 keeps its loader off PATH
[ -x "$wine" ] || wine=$(command -v wine64 || true)
[ -n "$wine" ] || { echo "wine-run: no wine64 loader (package wine64)" >&2; exit 1; }
server=$(dirname "$wine")/wineserver64
[ -x "$server" ] || server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)

prefix=$(mktemp -d "${TMPDIR:-/tmp}/brixel-wine.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
if [ -n "${BRIXEL_WINE_TEMPLATE:-}" ]; then
  cp -a "$BRIXEL_WINE_TEMPLATE/." "$prefix/"
fi

# Quiet, no Gecko or Mono download prompts, and a console program needs no
# display.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;control.exe=d}
set +e
"$wine" "$@"
status=$?
set -e
exit $status
