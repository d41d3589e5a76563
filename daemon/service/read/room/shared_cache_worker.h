// The shared-cache balancer: one daemon-wide thread that every second has the shared cache evict
// across the serving drives, least recently used first, until together they hold the fleet's
// budget, and says at most once a minute how much it evicted.
//
// Thread-safety: the balancer and its state belong to the "shared-cache" thread; it holds shared
// handles to the drives' caches and takes each cache's lock only as the shared cache needs it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "daemon/service/serve/fleet/fleet.h"

namespace pelk::service::room {

using Instant = std::chrono::steady_clock::time_point;

// The evicted bytes since the last line, and the line once a minute has passed with some evicted.
class EvictionTally {
 public:
  explicit EvictionTally(Instant started) : since_(started) {}
  // Adds a pass's evicted bytes; the line to log, when one is due.
  std::optional<std::string> add(uint64_t evicted, size_t drives, uint64_t budget, Instant now);

 private:
  uint64_t total_ = 0;
  Instant since_;
};

// The body of the "shared-cache" thread; never returns.
[[noreturn]] void shared_cache_worker(const Fleet& fleet);

}  // namespace pelk::service::room
