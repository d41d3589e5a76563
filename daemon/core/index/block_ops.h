// BlockOps: Index member functions on block maps and backend locations, residency and recency,
// eviction candidates, pins and transfers, staging sessions and installs of staged maps.
#pragma once

#include "daemon/core/index/index_core.h"

namespace pelk::index {

class BlockOps : public virtual IndexCore {
 protected:
  BlockOps() = default;
  BlockOps(BlockOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  BlockOps& operator=(BlockOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
