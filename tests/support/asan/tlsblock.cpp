// A library loaded at run time with a thread-local block of 16 bytes: each thread that touches it
// gets its own copy from glibc's malloc, reached through __tls_get_addr.
#include <cstdint>

namespace {
thread_local long block[2];
}

extern "C" __attribute__((visibility("default"))) std::uintptr_t kestrin_tls_block_address()
{
    block[0] = 1;
    return reinterpret_cast<std::uintptr_t>(&block[0]);
}
