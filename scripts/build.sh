#!/usr/bin/env bash
# Configures and builds Kestrin into ${KESTRIN_BUILD_DIR:-build}. Extra arguments are CMake cache
# settings (for example -DKESTRIN_WERROR=OFF); they apply to an existing build folder too.
#
# A new folder is configured with the settings CI builds with (warnings are errors), whichever
# script makes it: scripts/run.sh, scripts/test.sh and scripts/bench.sh then share its compile
# commands, so a build made by one of them serves the others without compiling anything again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
JOBS=${KESTRIN_JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${KESTRIN_BUILD_TYPE:-RelWithDebInfo}" \
    -DKESTRIN_WERROR=ON "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
