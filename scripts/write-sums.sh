#!/usr/bin/env bash
# Writes the SHA-256 of downloads into dist/SHA256SUMS, the file a player
# checks them against (`sha256sum -c SHA256SUMS` in dist/, see the README).
#
#   scripts/write-sums.sh FILE...
#
# Each FILE lies in dist/ or a folder below it (dist/web/index.html is named
# web/index.html). The lines of the FILEs given are written anew; the lines
# of other files stay, so each packaging script writes its own downloads'
# lines and leaves the others' alone, except for lines of files no longer
# in dist/, which go. The lines are sorted by name; the file is replaced
# whole, under a lock on dist/, so two packaging scripts at once lose
# neither's lines.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "write-sums: $*" >&2; exit 1; }
[ $# -gt 0 ] || { echo "usage: $0 FILE... (files in dist/)" >&2; exit 2; }
mkdir -p dist
dist=$(realpath dist)
sums=$dist/SHA256SUMS

names=()
declare -A given=()
for file in "$@"; do
  [ -f "$file" ] || die "$file is no file"
  path=$(realpath "$file")
  [[ $path == "$dist"/* ]] || die "$file is not in dist/"
  name=${path#"$dist"/}
  # sha256sum would escape these, and a player's tools might not.
  [[ $name != *$'\n'* && $name != *'\'* ]] || die "$file: a name with a newline or backslash"
  [ "$name" != SHA256SUMS ] || die "SHA256SUMS cannot list itself"
  names+=("$name")
  given[$name]=1
done

exec {lock}<"$dist"
flock "$lock"
tmp=$(mktemp "$dist/.SHA256SUMS.XXXXXX")
trap 'rm -f "$tmp"' EXIT
{
  if [ -f "$sums" ]; then
    while IFS= read -r line; do
      name=${line#*  }
      [ -z "${given[$name]+set}" ] && [ -f "$dist/$name" ] && printf '%s\n' "$line"
    done <"$sums"
  fi
  (cd "$dist" && sha256sum -- "${names[@]}")
} | LC_ALL=C sort -k2 -u >"$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$sums"
trap - EXIT
for name in "${names[@]}"; do echo "write-sums: dist/SHA256SUMS: $name"; done
