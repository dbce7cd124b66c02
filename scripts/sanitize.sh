#!/usr/bin/env bash
# Builds the whole suite with a sanitizer, in a build folder of its own, and runs every test.
#   scripts/sanitize.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer (leak detection on,
#                              every undefined-behaviour report fatal) in build-asan; the same
#                              folder builds the fuzz targets (scripts/fuzz.sh)
#   scripts/sanitize.sh tsan   ThreadSanitizer in build-tsan; the programs are told of the orders Qt
#                              makes between threads (its locks, a posted event's post before its
#                              delivery, a blocking call's end, thread ends) and of no other
#                              (tests/support/tsan/qtlocks.cpp, checked by test_tsan_annotations)
# Further arguments go to ctest (for example -R 'Link'). Suppressions: sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
[ $# -gt 0 ] && shift
case "$kind" in
  asan) BUILD_DIR=${KESTRIN_ASAN_BUILD_DIR:-build-asan}; CONFIG=(-DKESTRIN_SANITIZE=address -DKESTRIN_FUZZ=ON) ;;
  tsan) BUILD_DIR=${KESTRIN_TSAN_BUILD_DIR:-build-tsan}; CONFIG=(-DKESTRIN_SANITIZE=thread -DKESTRIN_FUZZ=OFF) ;;
  *) echo "usage: $0 asan|tsan [ctest arguments]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
source scripts/sanitizer-env.sh
JOBS=${KESTRIN_JOBS:-$(nproc)}

t0=$(date +%s)
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" "${KESTRIN_SAN_CMAKE_FLAGS[@]}" "${CONFIG[@]}"
fi
# The test programs only: the fuzz targets are built by scripts/fuzz.sh from the same objects.
cmake --build "$BUILD_DIR" -j "$JOBS" --target kestrin_tests
t1=$(date +%s)

export QT_QPA_PLATFORM=offscreen
# The tests' condition waits are stretched by this factor (tests/support/testutil.cpp).
export KESTRIN_TEST_WAIT_SCALE=${KESTRIN_TEST_WAIT_SCALE:-4}
status=0
# Most tests wait rather than compute, but the engine's and the windows' tests under a sanitizer
# are timing-sensitive on a crowded machine: two at a time per core.
per_core=2
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${KESTRIN_TEST_JOBS:-$((per_core * JOBS))}" --timeout 600 "$@" || status=$?
t2=$(date +%s)
echo "$kind: build: $((t1 - t0)) s, tests: $((t2 - t1)) s"
exit $status
