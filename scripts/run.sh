#!/usr/bin/env bash
# Installs what is needed, builds everything and starts kestrin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
if [ -x "$BUILD_DIR/bin/kestrin" ]; then
  exec "$BUILD_DIR/bin/kestrin" "$@"
fi
echo "Kestrin was built, but the program itself is not runnable yet: its entry point has not been written."
echo "The machine-side libraries and their tests are in $BUILD_DIR (run scripts/test.sh to run the tests)."
