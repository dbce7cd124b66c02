#!/usr/bin/env bash
# Installs what is needed, builds everything and starts kestrin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
exec "$BUILD_DIR/bin/kestrin" "$@"
