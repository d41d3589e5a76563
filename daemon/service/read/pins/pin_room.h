// Whether a pin fits this Mac's disk: the bytes it still has to fetch against the disk's headroom
// after its safety margin and what the cache could give back.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::pins {

struct PinRoom {
  uint64_t needed = 0;    // bytes of the item's distinct blocks not resident
  uint64_t headroom = 0;  // above the disk's safety margin; all ones when not known
  uint64_t room = 0;      // what the cache could reclaim

  // Headroom plus room, all ones when the sum overflows.
  uint64_t free() const;
  uint64_t shortfall() const { return needed > free() ? needed - free() : 0; }
};

// Asks the index on the pin-room connection, then the cache under its lock; the text of the
// index's or the cache's error.
Result<PinRoom, std::string> pin_room(service::Daemon& drive, int64_t id);

// For a recorded pin failure: 2 when it is not about room; 1 when free plus extra still falls
// short of what the item misses, 0 when it fits now.
index::IndexResult<uint8_t> fits_again(index::Index& index, int64_t id, const std::string& reason, uint64_t free,
                                       uint64_t extra);

// A free-up is releasing the item.
bool in_free_up(service::Daemon& drive, int64_t id);
// A free-up is releasing the item and no pin took it back since.
bool freed_up(service::Daemon& drive, int64_t id);

}  // namespace pelk::pins
