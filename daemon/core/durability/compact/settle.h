// Settling compactions a crash or an error interrupted: every pack this Mac still holds is either
// switched again with the ask recorded for it (the authority answers a switch it already made as
// switched) or, without an ask, released.
//
// Thread-safety: as Drive.
#pragma once

#include <string>

#include "daemon/core/durability/compact/drive.h"
#include "daemon/core/durability/compact/error.h"
#include "daemon/core/index/ship/packs.h"

namespace pelk::compact {

CompactResult<void> settle(Drive& drive);

// After a switched answer: moves the locations onto the new pack (promoted), settles what is left
// in the old one and releases it. `okey` is the old pack's full key.
CompactResult<void> finish_switched(Drive& drive, const std::string& okey, const Relocation& relocation);

}  // namespace pelk::compact
