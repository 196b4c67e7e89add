#!/usr/bin/env bash
# Fails when a C++ source of the repository does not follow .clang-format.
# Pinned to clang-format 14, the version install-deps.sh installs: other
# versions break some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=clang-format-14
command -v "$tool" >/dev/null || { echo "check-format: $tool not found (package clang-format-14)" >&2; exit 1; }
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
