#!/usr/bin/env bash
# Configures and builds everything into ${GR_BUILD_DIR:-build}.
# GR_SANITIZE=1: with the address and undefined-behaviour sanitizers, into build-sanitize.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${GR_SANITIZE:-0} == 1 ]]; then
  BUILD=${GR_BUILD_DIR:-build-sanitize}
  TYPE=${GR_BUILD_TYPE:-RelWithDebInfo}
  SANITIZE=ON
else
  BUILD=${GR_BUILD_DIR:-build}
  TYPE=${GR_BUILD_TYPE:-Release}
  SANITIZE=OFF
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" -DGR_SANITIZE="$SANITIZE" >/dev/null
cmake --build "$BUILD" -j "${GR_BUILD_JOBS:-$(nproc)}"
