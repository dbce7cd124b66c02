#pragma once

// KESTRIN_SANITIZER_BUILD is defined in the AddressSanitizer and ThreadSanitizer builds. Their
// runtime brings its own allocator, which tracks every block the program has: the memory tuning of
// the GNU heap (heaptrim) and the record slabs' pages of their own stay out of those builds, so
// the sanitizers see the allocations the program makes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRIN_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRIN_SANITIZER_BUILD 1
#endif
#endif
