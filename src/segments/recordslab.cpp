#include "segments/recordslab.h"

#include "base/sanitizerbuild.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// Under AddressSanitizer every byte of a slab that no live record covers is poisoned: the headers,
// the gaps, what a thread has not cut yet and every record given back. A read or write there (a
// word or segment record used after it was freed, a record overrun) is reported as the heap's
// own would be; only the slab's count at its start stays open.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_SLAB_ASAN 1
#endif
#endif

#ifdef KESTRIN_SLAB_ASAN
#include <sanitizer/asan_interface.h>
#define KESTRIN_SLAB_NO_ASAN __attribute__((no_sanitize_address))
#else
#define KESTRIN_SLAB_NO_ASAN
#endif

// Slabs are whole pages of their own, mapped from the system and given back to it when their last
// record goes: a program of a million lines keeps half a gigabyte of records, and freed into the
// heap they would leave it scattered with holes that the next program's allocations do not fill
// (each reload would add to the resident size). In the sanitizer builds the slabs stay in the
// sanitizer's heap, where AddressSanitizer's leak checker looks for the pointers the records hold
// and ThreadSanitizer's allocator tracks them.
#if defined(__unix__) && !defined(KESTRIN_SANITIZER_BUILD)
#include <sys/mman.h>
#define KESTRIN_SLAB_PAGES 1
#endif

namespace recordslab {

namespace {

constexpr std::size_t kSlabSize = 64 * 1024;
constexpr std::size_t kLargest = kSlabSize / 4;
constexpr std::size_t kMaxAlign = 16;

struct alignas(kMaxAlign) Slab
{
    // Records cut from the slab and not given back, plus one while its thread still cuts from it.
    std::atomic<std::size_t> refs{1};
};

// What stands just before each record: its slab, or null for a record from the ordinary heap.
using Header = Slab *;

// The header is read and written past the sanitizer: it stays poisoned for good, so that the
// search for a record's end (release) always stops there, even while another thread cuts the
// next record from the same slab.
KESTRIN_SLAB_NO_ASAN void writeHeader(std::uintptr_t record, Slab *slab) noexcept
{
    *reinterpret_cast<Header *>(record - sizeof(Header)) = slab;
}

KESTRIN_SLAB_NO_ASAN Slab *readHeader(const void *record) noexcept
{
    return *reinterpret_cast<const Header *>(static_cast<const char *>(record) - sizeof(Header));
}

void poison(const void *begin, std::size_t size) noexcept
{
#ifdef KESTRIN_SLAB_ASAN
    __asan_poison_memory_region(begin, size);
#else
    (void)begin;
    (void)size;
#endif
}

void unpoison(const void *begin, std::size_t size) noexcept
{
#ifdef KESTRIN_SLAB_ASAN
    __asan_unpoison_memory_region(begin, size);
#else
    (void)begin;
    (void)size;
#endif
}

void *mapSlab() noexcept
{
#ifdef KESTRIN_SLAB_PAGES
    void *memory = mmap(nullptr, kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
#else
    return std::malloc(kSlabSize);
#endif
}

void unmapSlab(void *memory) noexcept
{
#ifdef KESTRIN_SLAB_PAGES
    munmap(memory, kSlabSize);
#else
    std::free(memory);
#endif
}

void unref(Slab *slab) noexcept
{
    if (slab->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        unpoison(slab, kSlabSize);
        slab->~Slab();
        unmapSlab(slab);
    }
}

// The slab a thread is cutting from.
struct ThreadSlab
{
    Slab *slab = nullptr;
    std::uintptr_t cursor = 0;
    std::uintptr_t end = 0;

    ~ThreadSlab()
    {
        if (slab)
            unref(slab);
    }
};

thread_local ThreadSlab t_current;

std::uintptr_t alignUp(std::uintptr_t v, std::size_t align)
{
    return (v + align - 1) & ~std::uintptr_t(align - 1);
}

void *allocateLarge(std::size_t size)
{
    // Kept 16-aligned: the header takes the second half of a 16-byte step before the record.
    char *block = static_cast<char *>(::operator new(size + kMaxAlign));
    char *record = block + kMaxAlign;
    *reinterpret_cast<Header *>(record - sizeof(Header)) = nullptr;
    return record;
}

} // namespace

void *allocate(std::size_t size, std::size_t align)
{
    if (align < alignof(Header))
        align = alignof(Header);
    if (size == 0)
        size = 1;
    if (size > kLargest || align > kMaxAlign)
        return allocateLarge(size);
    ThreadSlab &t = t_current;
    std::uintptr_t record = alignUp(t.cursor + sizeof(Header), align);
    if (!t.slab || record + size > t.end) {
        void *memory = mapSlab();
        if (!memory)
            throw std::bad_alloc();
        Slab *fresh = new (memory) Slab;
        poison(static_cast<char *>(memory) + sizeof(Slab), kSlabSize - sizeof(Slab));
        if (t.slab)
            unref(t.slab);
        t.slab = fresh;
        t.cursor = reinterpret_cast<std::uintptr_t>(fresh) + sizeof(Slab);
        t.end = reinterpret_cast<std::uintptr_t>(fresh) + kSlabSize;
        record = alignUp(t.cursor + sizeof(Header), align);
    }
    t.slab->refs.fetch_add(1, std::memory_order_relaxed);
    writeHeader(record, t.slab);
    unpoison(reinterpret_cast<void *>(record), size);
    t.cursor = record + size;
    return reinterpret_cast<void *>(record);
}

void release(void *record) noexcept
{
    if (!record)
        return;
#ifdef KESTRIN_SLAB_ASAN
    // A record given back twice is poisoned already (or its slab gone): this read is the report.
    (void)*static_cast<volatile const char *>(record);
#endif
    Slab *slab = readHeader(record);
    if (slab) {
#ifdef KESTRIN_SLAB_ASAN
        // The record ends where the poisoned bytes begin: the next header, a gap, the slab's
        // uncut rest or the heap's guard after the slab.
        const char *end = reinterpret_cast<const char *>(slab) + kSlabSize;
        const void *poisoned = __asan_region_is_poisoned(record, std::size_t(end - static_cast<char *>(record)));
        poison(record, poisoned ? std::size_t(static_cast<const char *>(poisoned) - static_cast<char *>(record))
                                : std::size_t(end - static_cast<char *>(record)));
#endif
        unref(slab);
    } else {
        ::operator delete(static_cast<char *>(record) - kMaxAlign);
    }
}

} // namespace recordslab
