#!/usr/bin/env bash
# Installs what is missing, builds Brixel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
if [ -x build/shell/brixel ]; then
  exec build/shell/brixel "$@"
fi
echo "Built the libraries and tests; the game window is not part of this build yet."
