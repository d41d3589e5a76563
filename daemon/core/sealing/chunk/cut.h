// One content-defined cut: where the next block of a byte sequence ends. The rolling gear hash takes
// two bytes per step; a cut is never shorter than the minimum unless the bytes end first, never
// longer than the maximum, and the condition is stricter before the average size than after it.
//
// Thread-safe: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelk::chunk {

struct Sizes {
  uint32_t minimum;
  uint32_t average;
  uint32_t maximum;
};

// The sizes every drive and every Mac cuts with.
inline constexpr Sizes kSizes{131072, 262144, 1048576};

struct Cut {
  size_t len;     // bytes of the first block of the sequence
  uint64_t hash;  // the rolling hash at the cut (not used to name anything)
};

// The first block of `bytes`, which must hold at least `sizes.maximum` bytes unless it is the end of
// the stream. The masks are those of the 256 KiB average; `sizes.average` sets where the stricter
// mask gives way to the looser one.
Cut cut(std::span<const uint8_t> bytes, const Sizes& sizes = kSizes);

}  // namespace pelk::chunk
