// How this process's heap gives memory back to the kernel.
//
// SQLite's per-row trigger frames and statement journals allocate and free a few hundred KiB of
// temporary b-tree pages for every row they touch. glibc, left to itself, hands the top of the heap
// back with brk() on each of those frees (its trim threshold starts at 128 KiB and only grows once a
// large mapped chunk has been freed), and the next row faults the same pages in again: a bulk insert of
// 65,000 rows spent most of its time in the kernel doing exactly that. Programs that use the index call
// this once at start, before their threads: freed memory up to a few MiB stays in the heap for reuse.
//
// Thread-safety: call it before starting threads; it changes process-wide allocator settings.
#pragma once

namespace pelk::platform {

void keep_freed_memory_for_reuse();

}  // namespace pelk::platform
