// Sweep: a drive's readiness record, behind its own lock (the sweep lock). The readiness worker,
// the weighing, the pin operations and operation 45 take values out under it and put results back;
// it is never held across index, store, cache or fetch work, nor while logging.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/fetch/reach/reach.h"

namespace pelk::service {
struct Daemon;
}

namespace pelk::readiness {

using Clock = std::chrono::steady_clock;

// A pin root that does not fit the disk: its id, the bytes kept offline under it and its path.
struct ShortPin {
  int64_t id = 0;
  uint64_t bytes = 0;
  std::string path;
  bool operator==(const ShortPin&) const = default;
};

inline constexpr size_t kMostShortPins = 64;

struct Sweep {
  std::mutex lock;

  // Retry bookkeeping of the warming step.
  std::optional<reach::ReachState> last_state;
  std::optional<uint64_t> last_room;

  // Verification of pinned blocks, as operation 45 reads it.
  std::set<int64_t> damaged;
  uint64_t passes = 0;
  std::optional<Clock::time_point> last_pass_ended;
  bool published_unverified = false;

  // The last weighing.
  std::vector<ShortPin> shortfall;
  uint64_t to_download = 0;
  uint64_t free = 0;
  uint64_t automatic = 0;
  uint64_t pins_moved_count = 0;
  bool pins_moved = false;

  bool refresh = false;
};

// The drive's record, made when the drive opened.
Sweep& sweep_of(service::Daemon& drive);

// Pins changed: the next whole-drive weighing is owed, and the cache's pinned figure is stale.
void pins_moved(service::Daemon& drive);

}  // namespace pelk::readiness
