#!/usr/bin/env bash
# Checks Brixel's desktop entry and AppStream metainfo with the freedesktop
# validators (packages desktop-file-utils and appstream). Exits non-zero when
# either file has an error or a tool is missing. --no-net keeps the AppStream
# check offline, so it does not try to reach the URLs in the metainfo.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
desktop="$root/resources/io.github.pellamor.Brixel.desktop"
metainfo="$root/resources/io.github.pellamor.Brixel.metainfo.xml"

status=0
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "validate-desktop-files: $tool not found (install desktop-file-utils and appstream)" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit "$status"

# desktop-file-validate prints nothing for a clean file and exits 1 on errors.
echo "== desktop-file-validate ${desktop#"$root"/}"
if ! desktop-file-validate "$desktop"; then
  status=1
fi

echo "== appstreamcli validate --no-net ${metainfo#"$root"/}"
if ! appstreamcli validate --no-net "$metainfo"; then
  status=1
fi

if [ "$status" -eq 0 ]; then
  echo "validate-desktop-files: OK"
else
  echo "validate-desktop-files: FAILED" >&2
fi
exit "$status"
