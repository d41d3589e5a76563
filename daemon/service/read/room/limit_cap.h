// The largest cache limit this Mac can give a set of drives together: never more than 80 % of what
// their caches hold plus what is free, and always leaving the cache floor free on the volume of the
// first drive's active block store.
//
// Thread-safety: takes each drive's cache lock in turn, never two at once; the said-once flag for
// unreadable free space is daemon-wide and atomic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::room {

// Nothing when the list is empty or the free space cannot be read.
std::optional<uint64_t> fleet_limit_cap(const std::vector<std::shared_ptr<Daemon>>& drives);

}  // namespace pelk::service::room
