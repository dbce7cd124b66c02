# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: the compiler of the sanitizer builds, their
# build flags and the run-time options of the sanitizers (suppression files in sanitizers/). The
# TSan programs also read KESTRIN_TSAN_QT_ANNOTATIONS: "off" leaves out the annotations of Qt's
# orders (tests/support/tsan/qtlocks.cpp), which only their own test sets.
ROOT=$(pwd)
KESTRIN_CLANGXX=${KESTRIN_CLANGXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$KESTRIN_CLANGXX" ]; then
  echo "clang++ not found: run scripts/install-deps.sh" >&2
  exit 1
fi
# -O1 with line tables only: whole stacks with file and line, at a fraction of the compile time of
# full debug information. Warnings are errors here too: clang warns where gcc does not.
KESTRIN_SAN_CMAKE_FLAGS=(-G Ninja -DCMAKE_CXX_COMPILER="$KESTRIN_CLANGXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" -DKESTRIN_BUILD_BENCH=OFF -DKESTRIN_WERROR=ON)

# intercept_tls_get_addr=0: the runtime of clang 14 (and of every clang before 17) takes a dynamic
# TLS block that malloc happened to place 16 bytes past a page boundary for one of glibc 2.19 and
# reads the two words before it as the block's place and length; the leak check at the program's
# end then scans that made-up range and dies ("Tracer caught signal 11 ... LeakSanitizer has
# encountered a fatal error") after every test passed, in a test program chosen by chance. glibc
# (2.25 on) allocates those blocks with malloc, so the leak check finds them as it finds any other.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$ROOT/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$ROOT/sanitizers/tsan.supp:second_deadlock_stack=1:print_suppressions=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
