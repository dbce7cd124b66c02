#include "interpreter/recordslab.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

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

void unref(Slab *slab) noexcept
{
    if (slab->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        slab->~Slab();
        std::free(slab);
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
        void *memory = std::malloc(kSlabSize);
        if (!memory)
            throw std::bad_alloc();
        Slab *fresh = new (memory) Slab;
        if (t.slab)
            unref(t.slab);
        t.slab = fresh;
        t.cursor = reinterpret_cast<std::uintptr_t>(fresh) + sizeof(Slab);
        t.end = reinterpret_cast<std::uintptr_t>(fresh) + kSlabSize;
        record = alignUp(t.cursor + sizeof(Header), align);
    }
    t.slab->refs.fetch_add(1, std::memory_order_relaxed);
    *reinterpret_cast<Header *>(record - sizeof(Header)) = t.slab;
    t.cursor = record + size;
    return reinterpret_cast<void *>(record);
}

void release(void *record) noexcept
{
    if (!record)
        return;
    Slab *slab = *reinterpret_cast<Header *>(static_cast<char *>(record) - sizeof(Header));
    if (slab)
        unref(slab);
    else
        ::operator delete(static_cast<char *>(record) - kMaxAlign);
}

} // namespace recordslab
