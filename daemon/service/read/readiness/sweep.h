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

#include <deque>
#include <memory>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/blocks/block_row.h"
#include "daemon/core/index/blocks/pins.h"
#include "daemon/core/index/change_stamp.h"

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

// The existence check of pinned block files in progress: the files to walk, how far sampling and
// the walk got, and what it found so far.
struct Probe {
  std::vector<int64_t> files;
  size_t sampled = 0;  // files sampled so far
  size_t walked = 0;   // files walked so far
  uint32_t block = 0;  // the next block of the file being walked
  uint64_t checks = 0;
  std::vector<int64_t> suspects;
  std::vector<index::BlockRow> missing;
  bool present = false;  // some block file was found present
};

struct Sweep {
  std::mutex lock;

  // Retry bookkeeping of the warming step.
  std::optional<reach::ReachState> last_state;
  std::optional<uint64_t> last_room;

  // Verification of pinned blocks: the probe between its steps, and the read-back pass.
  std::optional<Probe> probe;
  std::deque<int64_t> queue;
  std::optional<Clock::time_point> pass_started;
  uint64_t pass_bytes = 0;
  uint64_t pass_failed = 0;
  uint32_t pass_block = 0;
  bool intact = false;
  bool front_lost = false;
  bool front_unverified = false;
  bool pass_unverified = false;
  // What operation 45 reads of it.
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
  // What the last weighing counted on which connection, and where that connection stood before it
  // counted: while it stands there, a weighing keeps these counts instead of asking again.
  struct Counted {
    std::weak_ptr<index::Index> on;
    index::ChangeStamp at;
    index::PinnedStats stats;
    uint64_t to_download = 0;
  };
  std::optional<Counted> counted;

  bool refresh = false;
};

// The drive's record, made when the drive opened.
Sweep& sweep_of(service::Daemon& drive);

// Pins changed: the next whole-drive weighing is owed, and the cache's pinned figure is stale.
void pins_moved(service::Daemon& drive);

}  // namespace pelk::readiness
