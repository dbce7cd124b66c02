#!/usr/bin/env bash
# Configures and builds Kestrin into ${KESTRIN_BUILD_DIR:-build}. Extra arguments are CMake cache
# settings (for example -DKESTRIN_WERROR=ON); they apply to an existing build folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
JOBS=${KESTRIN_JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${KESTRIN_BUILD_TYPE:-RelWithDebInfo}" "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
