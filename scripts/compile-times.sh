#!/usr/bin/env bash
# A compiler launcher that logs each compile's processor time, for finding where a build's time
# goes. Configure a scratch build folder with it in place of ccache (so every compile is cold):
#   KESTRIN_COMPILE_LOG=$PWD/times.log cmake -S . -B build-times -G Ninja \
#     -DCCACHE_PROGRAM=$PWD/scripts/compile-times.sh
#   KESTRIN_COMPILE_LOG=$PWD/times.log cmake --build build-times -j2
#   python3 scripts/compile-times.py times.log
# Each line of the log holds user seconds, system seconds and the object written.
set -euo pipefail
log=${KESTRIN_COMPILE_LOG:?set KESTRIN_COMPILE_LOG to the log file}
out=unknown
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
exec /usr/bin/time -a -o "$log" -f "%U %S $out" "$@"
