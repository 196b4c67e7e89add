#!/usr/bin/env bash
# Fails when a C++ source of the repository does not follow .clang-format.
# Runs the release's own clang-format: 14 on Debian 12, 19 on Debian 13 and
# unstable. The two break a few constructs differently (`struct stat st {}`,
# a long `<<` chain); the sources avoid those, so that both accept them.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=clang-format
command -v "$tool" >/dev/null || { echo "check-format: $tool not found (scripts/install-deps.sh test)" >&2; exit 1; }
echo "check-format: $("$tool" --version | sed -n 's/.*clang-format version \([0-9.]*\).*/clang-format \1/p')"
bad=()
while IFS= read -r -d '' file; do
  "$tool" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' '*.h.in')
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: these files do not follow .clang-format (run $tool -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: OK"
