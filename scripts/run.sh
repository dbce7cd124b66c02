#!/usr/bin/env bash
# Installs what is needed, builds everything and starts kestrin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The build folder's own settings (scripts/build.sh): the compile commands scripts/test.sh builds
# with, so the one build serves both.
bash scripts/build.sh
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
exec "$BUILD_DIR/bin/kestrin" "$@"
