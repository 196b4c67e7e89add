#!/usr/bin/env bash
# The bytes a page load of the site in FOLDER needs, the help page and the
# images aside, each file compressed as a host would send it (gzip -9).
#
#   scripts/web-load-size.sh FOLDER
set -euo pipefail
folder=${1:?usage: $0 FOLDER}
load=0
for f in index.html page.js page.css brixel.js brixel.wasm manifest.webmanifest; do
  load=$((load + $(gzip -9 -n -c "$folder/$f" | wc -c)))
done
echo "$load"
