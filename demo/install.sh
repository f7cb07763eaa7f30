#!/usr/bin/env bash
# Puts the demo's files (database, data-link file, settings) into the program folder given.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
DEST=${1:?program folder}
mkdir -p "$DEST"
if [ -x "$HERE/build_demo.sh" ]; then
  bash "$HERE/build_demo.sh" "$DEST"
fi
