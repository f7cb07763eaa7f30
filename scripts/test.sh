#!/usr/bin/env bash
# Sets up, builds, starts the test services and runs every test.
# With GR_KEEP_SERVICES=1 the services are left running afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/setup.sh
bash scripts/build.sh
BUILD=${GR_BUILD_DIR:-build}
export GR_SERVICES_DIR=${GR_SERVICES_DIR:-/tmp/gr-services}
bash scripts/services.sh start
[ "${GR_KEEP_SERVICES:-0}" = 1 ] || trap 'bash "$ROOT/scripts/services.sh" stop' EXIT
# shellcheck disable=SC1091
source "$GR_SERVICES_DIR/env"
cd "$BUILD"
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
