# Sanitizer and fuzzing builds (see docs/architecture.md, "Sanitizers and fuzzing").
#
#   KESTRIN_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer, every undefined-behaviour
#                             report fatal (clang or gcc; scripts/sanitize.sh uses clang)
#   KESTRIN_SANITIZE=thread   ThreadSanitizer; the test programs and the program also get the
#                             annotations of tests/support/tsan, which tell TSan of the orders Qt
#                             makes between threads (its locks, posted events, thread ends)
#   KESTRIN_FUZZ=ON           (clang only) the libraries are compiled with libFuzzer's coverage
#                             (-fsanitize=fuzzer-no-link) and fuzz/ is built; the test programs stay
#                             ordinary sanitizer programs, so one build folder serves both

set(KESTRIN_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (ASan + UBSan) or thread (TSan)")
set_property(CACHE KESTRIN_SANITIZE PROPERTY STRINGS "" address thread)
option(KESTRIN_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)

if(KESTRIN_SANITIZE STREQUAL "address")
  set(_kestrin_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(KESTRIN_SANITIZE STREQUAL "thread")
  set(_kestrin_san_flags -fsanitize=thread)
elseif(NOT KESTRIN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KESTRIN_SANITIZE must be empty, address or thread (not '${KESTRIN_SANITIZE}')")
endif()

if(_kestrin_san_flags)
  # Frame pointers keep the reports' stacks whole at little cost.
  add_compile_options(${_kestrin_san_flags} -fno-omit-frame-pointer)
  add_link_options(${_kestrin_san_flags})
endif()

if(KESTRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRIN_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  if(KESTRIN_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "KESTRIN_FUZZ goes with KESTRIN_SANITIZE=address (or none), not thread")
  endif()
endif()

# Gives every library target defined in the given source folder libFuzzer's coverage
# instrumentation; the programs linked from them choose the runtime (-fsanitize=fuzzer for the fuzz
# targets, nothing more for the tests, whose sanitizer runtime carries the coverage callbacks).
function(kestrin_add_fuzzer_coverage dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()
