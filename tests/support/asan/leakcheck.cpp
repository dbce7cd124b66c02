// The leak check with the sanitizer suite's options (scripts/sanitizer-env.sh), while a thread's
// dynamic TLS block lies 16 bytes past a page boundary. The runtime of clang before 17 takes such a
// block for one of glibc 2.19, reads its place and length from the two words before it and scans
// that range: the leak check died there ("Tracer caught signal 11") at the end of test programs
// whose tests had all passed. Exit 0: the block was placed so and the check came back; 2: no
// thread's block landed there, so nothing was shown.
#include <sanitizer/lsan_interface.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

using BlockAddress = std::uintptr_t (*)();

std::mutex lock;
std::condition_variable changed;
bool looked = false;
bool placed = false;
bool checkDone = false;

// Touches the block; a thread whose block landed at the offset stays until the check is done.
void touch(BlockAddress address)
{
    const std::uintptr_t at = address();
    std::unique_lock<std::mutex> held(lock);
    looked = true;
    placed = at % 4096 == 16;
    changed.notify_all();
    changed.wait(held, [] { return !placed || checkDone; });
}

} // namespace

int main()
{
    void *library = dlopen(KESTRIN_TLS_BLOCK_LIBRARY, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", KESTRIN_TLS_BLOCK_LIBRARY, dlerror());
        return 1;
    }
    const auto address = reinterpret_cast<BlockAddress>(dlsym(library, "kestrin_tls_block_address"));
    if (!address)
        return 1;
    std::thread kept;
    for (int i = 0; i < 20000 && !kept.joinable(); ++i) {
        {
            std::lock_guard<std::mutex> held(lock);
            looked = false;
        }
        std::thread t(touch, address);
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [] { return looked; });
        const bool there = placed;
        held.unlock();
        if (there)
            kept = std::move(t);
        else
            t.join();
    }
    if (!kept.joinable()) {
        std::fprintf(stderr, "no thread's TLS block landed 16 bytes past a page boundary\n");
        return 2;
    }
    __lsan_do_leak_check();
    std::fprintf(stderr, "leak check done beside a TLS block 16 bytes past a page boundary\n");
    {
        std::lock_guard<std::mutex> held(lock);
        checkDone = true;
    }
    changed.notify_all();
    kept.join();
    return 0;
}
