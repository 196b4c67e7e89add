#!/usr/bin/env bash
# Serves the browser build (dist/web, made by scripts/build-web.sh) on this
# machine alone, and prints its address: open it in a browser here.
#
#   scripts/serve-web.sh [PORT] [FOLDER]     (default: 8080, dist/web)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
folder=${2:-dist/web}
[ -f "$folder/index.html" ] || { echo "serve-web: no $folder/index.html: run scripts/build-web.sh first" >&2; exit 1; }
# Debian's Python, which has the module; another python3 may come first.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
echo "Brixel: http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec "$python" -m http.server "$port" --bind 127.0.0.1 --directory "$folder"
