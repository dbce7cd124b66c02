#!/usr/bin/env bash
# Builds the real program with ThreadSanitizer (build-tsan, as scripts/sanitize.sh tsan configures
# it, with the annotations of Qt's orders linked in) and drives it on a virtual display with a
# window manager through rounds of loads, runs, pauses, resumes, stops and scripted moves on the
# built-in simulator (tests/app/tsan_soak.py). Not part of the suite: it takes the product's ports
# and a quarter of an hour.
#   scripts/tsan-soak.sh [ROUNDS]   (10 unless told)
# TSan's reports (tsan.<pid>), the program's output and the screenshots land in
# build-tsan/tsan-soak/; it ends with 1 when there is a report.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
BUILD_DIR=${KESTRIN_TSAN_BUILD_DIR:-build-tsan}
bash scripts/install-deps.sh
source scripts/sanitizer-env.sh
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" "${KESTRIN_SAN_CMAKE_FLAGS[@]}" -DKESTRIN_SANITIZE=thread -DKESTRIN_FUZZ=OFF
fi
cmake --build "$BUILD_DIR" -j "${KESTRIN_JOBS:-$(nproc)}" --target kestrin kestrin_data kestrin_python_modules kestrin_shipped_data kestrin_translations
# The program links the annotations of Qt's orders (tests/CMakeLists.txt, with the tests on):
# without them TSan sees none of Qt's locks and hand-overs.
# grep reads all of nm's output: one that stops at the first match ends nm with SIGPIPE, which
# pipefail takes for a failure.
if ! nm "$BUILD_DIR/bin/kestrin" | grep "__wrap__ZN6QMutex4lockEv" >/dev/null; then
  echo "tsan-soak: $BUILD_DIR/bin/kestrin has no annotations of Qt's orders (configured with KESTRIN_BUILD_TESTS=OFF?)" >&2
  exit 1
fi
out="$BUILD_DIR/tsan-soak"
mkdir -p "$out"
echo "tsan-soak: load before the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"
bash tests/support/run-with-window-manager.sh 1600x1000 \
  python3 tests/app/tsan_soak.py "$BUILD_DIR/bin/kestrin" "$out" "$rounds"
