#!/usr/bin/env bash
# Compares what two builds of one commit made, byte for byte: a download
# anyone can rebuild must come out the same wherever it is built.
#
#   scripts/same-bytes.sh DIR_A DIR_B [FILE...]
#
# FILEs are paths relative to both folders; without any, every file under
# either folder is compared, and a file that only one of them has fails too.
# For each file that differs it says where: the first differing byte, how
# many bytes differ, the bytes around the first difference in both builds,
# and in a Windows program the header field that holds it (the link's time
# stamp and the checksum that follows from it are the usual suspects).
# Exits 1 when any file differs or is missing.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 DIR_A DIR_B [FILE...]" >&2; exit 2; }
a=$1 b=$2
shift 2
for d in "$a" "$b"; do
  [ -d "$d" ] || { echo "same-bytes: $d is no folder" >&2; exit 2; }
done

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <({ (cd "$a" && find . -type f) && (cd "$b" && find . -type f); } |
    sed 's|^\./||' | LC_ALL=C sort -u)
  [ ${#files[@]} -gt 0 ] || { echo "same-bytes: no files in $a or $b" >&2; exit 1; }
fi

u32() { # FILE OFFSET: the little-endian 32-bit word there
  od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '
}
# The PE header field at OFFSET of a Windows program, if one of those a
# build's time changes.
pe_field() { # FILE OFFSET
  [ "$(head -c2 "$1")" = MZ ] || return 0
  local pe
  pe=$(u32 "$1" 60)
  [ -n "$pe" ] || return 0
  # The COFF header follows the 4-byte signature; the optional header's
  # checksum lies 64 bytes into it.
  if (($2 >= pe + 8 && $2 < pe + 12)); then
    echo " (the PE header's time stamp)"
  elif (($2 >= pe + 88 && $2 < pe + 92)); then
    echo " (the PE header's checksum)"
  fi
}
context() { # FILE OFFSET: 16 bytes in hex from a little before OFFSET
  local from=$(($2 > 4 ? $2 - 4 : 0))
  od -An -tx1 -j "$from" -N16 "$1" | sed 's/^ *//'
}

bad=0
for f in "${files[@]}"; do
  if [ ! -f "$a/$f" ] || [ ! -f "$b/$f" ]; then
    echo "same-bytes: $f is in only one of $a and $b" >&2
    bad=1
    continue
  fi
  cmp -s "$a/$f" "$b/$f" && continue
  bad=1
  size_a=$(stat -c %s "$a/$f") size_b=$(stat -c %s "$b/$f")
  # cmp counts bytes from 1.
  first=$(cmp "$a/$f" "$b/$f" 2>/dev/null | sed -n 's/.* differ: \(byte\|char\) \([0-9]*\),.*/\2/p' || true)
  if [ -z "$first" ]; then # one is the other's beginning
    first=$((size_a < size_b ? size_a + 1 : size_b + 1))
  fi
  offset=$((first - 1))
  count=$(cmp -l "$a/$f" "$b/$f" 2>/dev/null | wc -l || true)
  {
    printf 'same-bytes: %s differs: first at byte offset %d (0x%x)%s; %d bytes differ' \
      "$f" "$offset" "$offset" "$(pe_field "$a/$f" "$offset")" "$count"
    [ "$size_a" -eq "$size_b" ] && echo ", size $size_a" || echo "; sizes $size_a and $size_b"
    echo "  from offset $((offset > 4 ? offset - 4 : 0)) in $a: $(context "$a/$f" "$offset")"
    echo "  from offset $((offset > 4 ? offset - 4 : 0)) in $b: $(context "$b/$f" "$offset")"
  } >&2
done
[ "$bad" -eq 0 ] || exit 1
echo "same-bytes: ${#files[@]} files the same in $a and $b"
