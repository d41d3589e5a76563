// The start-up mount retries: while a slot is pending after start-up, mount the pending slots again
// 2, 6, 14, 30 and 60 s after the start, stopping early once none is pending; after the last round
// the drives still waiting for the person or the app are named once. A drive refused only because
// its store or its credential did not answer is tried again 60 s later and then every 5 minutes,
// until it opens or is refused for another reason: a drive made while the network is down is
// served once its store answers, without a restart. A drive whose index another live process
// writes is tried again every kHeldRetrySeconds until that process lets it go, and is then served.
//
// Thread-safety: runs on a thread of its own; the fleet's mount_pending is safe beside other callers.
#pragma once

#include <cstdint>
#include <functional>

#include "daemon/service/serve/fleet/fleet.h"

namespace pelk::service {

inline constexpr int64_t kHeldRetrySeconds = 5;

// Sleeps whole seconds; tests give one that only counts.
using RetrySleep = std::function<void(int64_t seconds)>;

void mount_retries(Fleet& fleet, const RetrySleep& sleep);

}  // namespace pelk::service
