#!/usr/bin/env bash
# The tools behind the downloads' checks: scripts/same-bytes.sh, which CI
# trusts to fail when two builds differ, and scripts/write-sums.sh, which
# writes the lines a player checks the downloads against.
#
#   tests/scripts/test_release_tools.sh   (ctest runs it as release_tools)
set -uo pipefail
tools=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/brixel-release-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0 passes=0
check() { # DESCRIPTION COMMAND...: the command must succeed
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: $what" >&2
  fi
}
said() { grep -qF -- "$1" "$work/said"; } # TEXT: in what the last tool said

# ---- same-bytes.sh ----
a=$work/a b=$work/b
mkdir -p "$a/dist/web" "$b/dist/web"
printf 'index' >"$a/dist/web/index.html"
printf 'wasm\001\002' >"$a/dist/web/game.wasm"
# A Windows program's headers: "MZ", the PE header at 0x80, its time stamp
# 8 bytes into it.
poke() { # FILE OFFSET BYTES (printf's escapes)
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
head -c 512 /dev/zero >"$a/dist/Brixel.exe"
poke "$a/dist/Brixel.exe" 0 'MZ'
poke "$a/dist/Brixel.exe" 60 '\200'
poke "$a/dist/Brixel.exe" 128 'PE'
same() { "$tools/same-bytes.sh" "$@" >"$work/said" 2>&1; }
reset_b() { rm -rf "$b" && cp -a "$a" "$b"; }

reset_b
check "two equal folders are the same" same "$a" "$b"
check "the files named are the same" same "$a" "$b" dist/Brixel.exe dist/web/index.html

# Each case: what the second build gets wrong, and what must be said.
while IFS='|' read -r what change expected; do
  reset_b
  eval "$change"
  check "$what: fails" eval '! same "$a" "$b"'
  check "$what: says '$expected'" said "$expected"
done <<'CASES'
one byte of a file|poke "$b/dist/web/game.wasm" 5 X|dist/web/game.wasm differs: first at byte offset 5 (0x5); 1 bytes differ, size 6
the PE header's time stamp|poke "$b/dist/Brixel.exe" 137 '\001'|first at byte offset 137 (0x89) (the PE header's time stamp)
the PE header's checksum|poke "$b/dist/Brixel.exe" 217 '\001'|(the PE header's checksum)
a file cut short|printf 'ind' >"$b/dist/web/index.html"|dist/web/index.html differs: first at byte offset 3 (0x3); 0 bytes differ; sizes 5 and 3
a file only one build made|printf 'x' >"$b/dist/web/extra.js"|dist/web/extra.js is in only one of
a file that one build lacks|rm "$b/dist/web/index.html"|dist/web/index.html is in only one of
CASES
reset_b
check "a file named but made by neither fails" eval '! same "$a" "$b" dist/none'

# ---- write-sums.sh ----
# A tree of its own: the tool writes the dist/ beside its scripts/.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/dist/web"
cp "$tools/write-sums.sh" "$tree/scripts/"
cd "$tree" || exit 1
sums() { scripts/write-sums.sh "$@" >"$work/said" 2>&1; }
printf 'installer' >dist/setup.exe
printf 'zip' >dist/game.zip
printf 'page' >dist/web/index.html
printf 'code' >dist/web/game.js
line() { echo "$(printf '%s' "$2" | sha256sum | cut -d' ' -f1)  $1"; } # NAME CONTENT

check "writes the files given" sums dist/setup.exe dist/game.zip
check "a web build adds its files, named below dist/" sums dist/web/index.html dist/web/game.js
check "one line a file, sorted by name" [ "$(cat dist/SHA256SUMS)" = "$(printf '%s\n' \
  "$(line game.zip zip)" "$(line setup.exe installer)" "$(line web/game.js code)" "$(line web/index.html page)")" ]
check "sha256sum -c accepts it" eval '(cd dist && sha256sum --quiet -c SHA256SUMS)'

printf 'installer, rebuilt' >dist/setup.exe
rm dist/web/game.js
check "a file written again" sums dist/setup.exe
check "gets its new line, the others keep theirs, a file gone loses its line" \
  [ "$(cat dist/SHA256SUMS)" = "$(printf '%s\n' \
  "$(line game.zip zip)" "$(line setup.exe 'installer, rebuilt')" "$(line web/index.html page)")" ]

before=$(cat dist/SHA256SUMS)
printf 'x' >outside
while IFS='|' read -r what file expected; do
  check "$what: refused" eval '! sums "$file"'
  check "$what: says '$expected'" said "$expected"
done <<'CASES'
a file outside dist/|outside|outside is not in dist/
a file that does not exist|dist/none.zip|dist/none.zip is no file
the sums themselves|dist/SHA256SUMS|SHA256SUMS cannot list itself
CASES
check "a refusal leaves the sums as they were" [ "$(cat dist/SHA256SUMS)" = "$before" ]

echo "release_tools: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
