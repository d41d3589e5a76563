// Files of blocks whose object was dropped while their GET was in flight. Admission writes the
// landed file before it learns that the index no longer knows the block; it removes the file at once
// when the block folder is free, and otherwise notes the block in the cache's dropped_in_flight
// list, since waiting for the folder there would hold the cache lock for as long as another holder
// keeps it. The list is worked off here, without the cache lock.
//
// Thread-safety: called WITHOUT `cache.mu` held; takes it itself, briefly, to take the list.
#pragma once

#include <cstdint>

#include "daemon/core/cache/cache.h"

namespace pelk::cache {

// Takes the cache's dropped_in_flight list; when it holds blocks, waits for the block folder's lock
// exclusively through the turnstile (letting go of a lock the admitter keeps for this cache), asks a
// connection of its own to the drive's index whether each block is still unknown, and removes the
// files of those, saying each removal. Answers the number of blocks whose files went. A failure is
// said with the number of blocks not handled, whose files stay for the start-up scrub.
uint64_t remove_dropped_in_flight(Cache& cache);

}  // namespace pelk::cache
