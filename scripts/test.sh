#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/install-deps.sh
bash scripts/format.sh --check
t0=$(date +%s)
# Warnings are errors, as in CI, also in a folder configured otherwise before; a folder that
# scripts/build.sh made (scripts/run.sh's) has this setting already and builds nothing again.
bash scripts/build.sh -DKESTRIN_WERROR=ON
t1=$(date +%s)
BUILD_DIR=${KESTRIN_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
status=0
# Three tests per core: most of them wait on sockets, timers and threads rather than compute.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${KESTRIN_TEST_JOBS:-$((3 * $(nproc)))}" --timeout 300 || status=$?
t2=$(date +%s)
echo "install: $((t0 - start)) s, build: $((t1 - t0)) s, tests: $((t2 - t1)) s, total: $((t2 - start)) s"
exit $status
