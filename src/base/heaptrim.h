#pragma once

#include "base/holdpoint.h"

// A program of a million lines frees about a gigabyte when the next one replaces it, in blocks
// the heap keeps for itself: its arenas give back only what lies at their top. Each reload would
// then add what the old program left scattered through them. After such a release the heap is
// asked to give every free page back to the system.
namespace heaptrim {

// Asks for the heap's free pages to go back to the system about a second after the last request
// (so that a burst of releases, the program's lists and then the windows' rows, is trimmed once);
// the trim runs on a worker of the global thread pool, at the ordinary priority also when a
// lowered thread asks (base/threadpriority.h: the application's thread then starts it). Any
// thread. Without a heap that can do it (not the GNU C library, or a sanitizer's allocator)
// nothing happens.
void request();

// Passed by the trim's thread just before it trims, where tests look at it.
HoldPoint &trimHoldPoint();

// Number of trims done so far (for tests and benchmarks).
int trimsDone();

// Every block of at least kLargeBlockBytes is mapped from the system on its own and given back
// to it when freed. Without this the GNU heap raises its threshold for that to the largest block
// freed so far: after the first large program, the path view's and the lists' buffers of tens of
// megabytes go into the heap's arenas, where the next program's data piles up around them. Called
// once by the program's main, before its threads start; nothing in the sanitizer builds.
constexpr int kLargeBlockBytes = 256 * 1024;
void mapLargeBlocksApart();

} // namespace heaptrim
