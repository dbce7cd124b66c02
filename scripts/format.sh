#!/usr/bin/env bash
# Formats the C++ tree with the committed .clang-format; with --check, only reports files that
# do not conform and fails if there are any.
# clang-format runs on batches of files in a few processes at once (xargs -P), not once per file.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t listed < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'uploader/*.cpp' 'uploader/*.h')
files=()
for f in "${listed[@]}"; do
    [ -f "$f" ] && files+=("$f") # a tracked file deleted in the work tree is listed too
done
[ ${#files[@]} -eq 0 ] && exit 0
jobs=${KESTRIN_JOBS:-$(nproc)}
batch=$(((${#files[@]} + jobs - 1) / jobs))
[ "$batch" -gt 64 ] && batch=64

if [ "${1:-}" = "--check" ]; then
    status=0
    out=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n "$batch" clang-format --dry-run --Werror 2>&1) \
        || status=$?
    # Each place that differs is reported as "<file>:<line>:<column>: error: ...".
    mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning):' <<<"$out" | cut -d: -f1 | sort -u)
    if [ ${#bad[@]} -gt 0 ]; then
        printf 'not formatted: %s\n' "${bad[@]}"
        exit 1
    fi
    if [ $status -ne 0 ]; then
        echo "$out" >&2
        echo "format: clang-format failed" >&2
        exit 1
    fi
    echo "format: the tree conforms to .clang-format (${#files[@]} files)"
    exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n "$batch" clang-format -i
