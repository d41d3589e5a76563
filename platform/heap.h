// How this process's heap gives memory back to the kernel.
//
// SQLite's per-row trigger frames and statement journals allocate and free a few hundred KiB of
// temporary b-tree pages for every row they touch. glibc, left to itself, hands the top of the heap
// back with brk() on each of those frees (its trim threshold starts at 128 KiB and only grows once a
// large mapped chunk has been freed), and the next row faults the same pages in again: a bulk insert of
// 65,000 rows spent most of its time in the kernel doing exactly that. Programs that use the index call
// this once at start, before their threads: freed memory up to a few MiB stays in the heap for reuse,
// in each of at most allocator_arenas() arenas.
//
// Thread-safety: call keep_freed_memory_for_reuse before starting threads; it changes process-wide
// allocator settings. give_back_freed_memory_when_quiet may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelk::platform {

void keep_freed_memory_for_reuse();

// The allocator arenas keep_freed_memory_for_reuse allows: one per core, at least 4 and at most
// kMostArenas.
inline constexpr size_t kMostArenas = 16;
size_t allocator_arenas();

// What that keeps is kept per allocator arena, and a process that serves large reads on many
// threads at once ends a burst of them holding several MiB free in each thread's arena. Called
// after each large piece of work (a large reply sent), this hands every arena's free memory back
// to the kernel once no such call has come for `quiet_nanos` (a second by default): once a burst,
// never in the middle of one, on a thread of its own.
void give_back_freed_memory_when_quiet(int64_t quiet_nanos = 1'000'000'000);

// Hands every arena's free memory back to the kernel now, on the calling thread.
void give_back_freed_memory();

// How many times the heap has been given back so far (tests).
uint64_t freed_memory_given_back();

}  // namespace pelk::platform
