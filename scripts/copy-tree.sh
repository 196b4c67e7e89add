#!/usr/bin/env bash
# Copies the source tree as git sees it (what it tracks, with the working
# tree's changes, and new files it does not ignore) to DEST: the source of a
# second build that must give the same bytes as the first (the windows step
# of the test command). The copy has no history, so that build needs the
# first one's SOURCE_DATE_EPOCH.
#
#   scripts/copy-tree.sh DEST [SKIP]
#
# SKIP: a folder inside the tree that git does not ignore but that the copy
# leaves out (a build folder under $BRIXEL_BUILD_ROOT, say).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${1:-}" ] || { echo "usage: $0 DEST [SKIP]" >&2; exit 2; }
dest=$1
skip=
if [ -n "${2:-}" ]; then
  skip=$(realpath -m --relative-to=. "$2")
  [[ $skip == . || $skip == .. || $skip == ../* ]] && skip=
fi
files=$(mktemp)
trap 'rm -f "$files"' EXIT
git ls-files -z --cached --others --exclude-standard >"$files" ||
  { echo "copy-tree: $PWD is no git checkout" >&2; exit 1; }
mkdir -p "$dest"
# A file deleted but not yet committed is left out.
{ if [ -n "$skip" ]; then grep -zv "^$skip/" "$files" || true; else cat "$files"; fi; } |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$dest" -xf -
