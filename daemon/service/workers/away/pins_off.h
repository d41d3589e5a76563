// Pinned blocks on a disk a move is leaving that is no longer connected: the watch fetches them again
// onto the drive's current home, on a thread of its own, at most one at a time per drive and at most
// once a minute.
//
// Thread-safety: `pins_off_missing_disk` runs on the watch thread; the batch thread holds the drive
// and clears the drive's `pinning` flag in the watch table when it ends.
#pragma once

#include <memory>

#include "daemon/core/stores/stores.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::away {

inline constexpr int64_t kPinsRetryNanos = 60'000'000'000;

// Step eight of a look: starts the pinned batch when the disk moved off is not connected, there is
// somewhere to put its pinned blocks, no batch runs and the last one started a minute ago or more.
void pins_off_missing_disk(Daemon& drive, const stores::Stores& set);

// The batch itself: lists the pinned blocks no attached store holds and fetches them, batch by batch.
void pinned_batch(const std::shared_ptr<Daemon>& drive);

}  // namespace pelk::service::away
