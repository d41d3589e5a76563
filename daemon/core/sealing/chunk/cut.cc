/*
 * Skips the minimum unhashed, then rolls the gear hash over byte pairs, testing after each byte,
 * with the strict masks up to the average and the loose ones up to the maximum or the end of the
 * input.
 */
#include "daemon/core/sealing/chunk/cut.h"

#include <algorithm>

#include "daemon/core/sealing/chunk/gear.h"

namespace pelk::chunk {

Cut cut(std::span<const uint8_t> bytes, const Sizes& sizes) {
  size_t remaining = bytes.size();
  if (remaining <= sizes.minimum) return Cut{remaining, 0};
  remaining = std::min<size_t>(remaining, sizes.maximum);
  const size_t centre = std::min<size_t>(sizes.average, remaining);
  const uint8_t* b = bytes.data();
  uint64_t h = 0;
  size_t i = sizes.minimum / 2;
  for (; i < centre / 2; ++i) {
    const size_t a = 2 * i;
    h = (h << 2) + kGearLs[b[a]];
    // The byte at index a is in the hash but not in the block: it becomes the first byte of the
    // next one. The hash returned here is already shifted for the pair's second byte.
    if ((h & kMaskSLs) == 0) return Cut{a, h};
    h += kGear[b[a + 1]];
    if ((h & kMaskS) == 0) return Cut{a + 1, h};
  }
  for (; i < remaining / 2; ++i) {
    const size_t a = 2 * i;
    h = (h << 2) + kGearLs[b[a]];
    if ((h & kMaskLLs) == 0) return Cut{a, h};
    h += kGear[b[a + 1]];
    if ((h & kMaskL) == 0) return Cut{a + 1, h};
  }
  return Cut{remaining, h};
}

}  // namespace pelk::chunk
