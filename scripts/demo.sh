#!/usr/bin/env bash
# Sets up, builds, makes the demo database and opens the report catalogue (mode G), or the
# decision cubes with `bash scripts/demo.sh C`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD=${GR_BUILD_DIR:-build}
bash demo/install.sh "$BUILD/bin"
cd "$BUILD/bin"
exec ./gerador-relatorios "${1:-G}" 01 01 DEMO.UDL
