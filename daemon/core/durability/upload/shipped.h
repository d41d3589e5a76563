// Shipped: what one pass of the upload buffer recorded as landed.
#pragma once

#include <cstdint>

namespace pelk::upload {

struct Shipped {
  uint64_t packs = 0;
  uint64_t blocks = 0;
  uint64_t bytes = 0;  // sealed bytes of the recorded packs
  bool operator==(const Shipped&) const = default;
};

}  // namespace pelk::upload
