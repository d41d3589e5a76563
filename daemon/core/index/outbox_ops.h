// OutboxOps: Index member functions on dirty blocks and shipments, packs and compaction
// bookkeeping, owed manifests and manifest rows, and other Macs' uploads in progress.
#pragma once

#include "daemon/core/index/index_core.h"

namespace pelk::index {

class OutboxOps : public virtual IndexCore {
 protected:
  OutboxOps() = default;
  OutboxOps(OutboxOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  OutboxOps& operator=(OutboxOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
