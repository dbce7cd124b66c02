#pragma once

#include <cstddef>
#include <new>

// Heap for the many small records a loaded program keeps: its G-code words and its segments'
// data records. Each thread cuts records one after another from a 64 KB slab of its own, with the
// slab's address stored just before each record. Giving a record back only counts its slab down;
// the slab returns to the system once its last record is gone and its thread has moved on to a new
// slab (or ended). A program of 300,000 lines thus costs one heap call per slab instead of several
// per line, a record takes 8 bytes of bookkeeping instead of the heap's 16, and a program freed in
// another thread than the one that made it takes no lock of the maker's heap.
//
// Any thread may allocate and give back; the counts are atomic. A record larger than a quarter
// slab comes from the ordinary heap.
namespace recordslab {

// Memory for one record of `size` bytes aligned to `align` (at most 16).
void *allocate(std::size_t size, std::size_t align);
// Gives back memory from allocate; null is ignored.
void release(void *record) noexcept;

} // namespace recordslab

// Class-level allocation through the slabs, for a class and everything derived from it; `Align`
// covers the most aligned of them. The placement forms stay available, which a class-level
// operator new would otherwise hide.
#define KESTRIN_SLAB_RECORD(Align) \
    static void *operator new(std::size_t size) \
    { \
        return recordslab::allocate(size, Align); \
    } \
    static void operator delete(void *record) noexcept \
    { \
        recordslab::release(record); \
    } \
    static void *operator new(std::size_t, void *where) noexcept \
    { \
        return where; \
    } \
    static void operator delete(void *, void *) noexcept { }
