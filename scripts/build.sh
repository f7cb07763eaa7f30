#!/usr/bin/env bash
# Configures and builds everything into ${GR_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${GR_BUILD_DIR:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=${GR_BUILD_TYPE:-Release} >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
