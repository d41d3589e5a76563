// Openings: the blocks of a file's first read that still have to come from the object store (its
// last MiB, where a movie may keep its movie box, then its head), and the head a movie needs to
// cover a playing time at its average bit rate.
//
// Thread-safety: no state of its own; opening_range runs under the lock of the BlockMap passed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"

namespace pelk::opening {

inline constexpr uint64_t kOpeningTail = 1'048'576;
inline constexpr uint64_t kUnsizedHead = 8'388'608;
inline constexpr uint64_t kLargestHead = 67'108'864;

// Tail rows first (only when `start` is 0), then head rows from `start`, each hash once. The tail
// cap bounds the whole opening: the tail takes up to 1 MiB of it, the head at most the rest.
IndexResult<std::vector<BlockRow>> opening_range(BlockMap& index, int64_t file, uint64_t tail_cap, uint64_t start,
                                                 uint64_t head_cap);

// The head that plays `head_seconds` of a movie of `size` bytes lasting `seconds`, at most 64 MiB;
// traced with `via` naming where the duration came from.
uint64_t head_to(int64_t file, uint64_t size, double seconds, double head_seconds, std::string_view via);

}  // namespace pelk::opening
