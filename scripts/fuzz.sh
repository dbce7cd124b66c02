#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/<name>.cpp) in the ASan + UBSan build folder that
# scripts/sanitize.sh asan uses, and runs each for the given number of seconds (default 60) from
# its seeds (fuzz/corpus/<name>/), with its dictionary (fuzz/<name>.dict) when it has one.
#   scripts/fuzz.sh [seconds] [target ...]
# New inputs go to <build>/fuzz-corpus/<name>/ (kept between runs, so longer runs build on shorter
# ones); the seeds in the repository are never changed. A finding is saved as
# <build>/fuzz-findings/<name>-crash-... (an input slower than 25 s counts too), and the script
# fails after running every target.
# KESTRIN_FUZZ_JOBS runs that many targets at once (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
bash scripts/install-deps.sh >/dev/null
source scripts/sanitizer-env.sh
BUILD_DIR=${KESTRIN_ASAN_BUILD_DIR:-build-asan}
JOBS=${KESTRIN_JOBS:-$(nproc)}
PARALLEL=${KESTRIN_FUZZ_JOBS:-1}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" "${KESTRIN_SAN_CMAKE_FLAGS[@]}" -DKESTRIN_SANITIZE=address -DKESTRIN_FUZZ=ON
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target kestrin_fuzz

mkdir -p "$BUILD_DIR/fuzz-findings" "$BUILD_DIR/fuzz-logs"
# Absolute paths: a target may change its working folder (the style-sheet targets resolve the
# pictures a sheet names from a folder of their own), and libFuzzer writes its new inputs, reads
# its seeds and saves a finding through the paths it was given.
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
run_one() {
  local name=$1
  local work="$BUILD_DIR/fuzz-corpus/$name"
  local seeds="$PWD/fuzz/corpus/$name"
  local args=(-max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
    -max_len="${KESTRIN_FUZZ_MAX_LEN:-8192}" -artifact_prefix="$BUILD_DIR/fuzz-findings/$name-")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="$PWD/fuzz/$name.dict")
  mkdir -p "$work"
  [ -d "$seeds" ] || seeds=""
  if "$BUILD_DIR/bin/fuzz_$name" "${args[@]}" "$work" $seeds >"$BUILD_DIR/fuzz-logs/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "$BUILD_DIR/fuzz-logs/$name.log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $name: FINDING (log: $BUILD_DIR/fuzz-logs/$name.log)"
    grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written' "$BUILD_DIR/fuzz-logs/$name.log" | head -20
    return 1
  fi
}

failed=0
pids=()
for name in "${targets[@]}"; do
  [ -f "fuzz/$name.cpp" ] || { echo "no fuzz target fuzz/$name.cpp" >&2; exit 2; }
  run_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$PARALLEL" ]; then
    wait "${pids[0]}" || failed=$((failed + 1))
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done

total=${#targets[@]}
echo "fuzz: $((total - failed)) passed, $failed failed"
[ $failed -eq 0 ]
