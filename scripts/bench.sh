#!/usr/bin/env bash
# Builds and runs every benchmark program (bench/*.cpp) and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
for b in "$BUILD_DIR"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
