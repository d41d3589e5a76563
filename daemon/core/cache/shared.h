// The shared cache budget: every drive's cache has its own limit, and all of them together must
// also stay under one budget for this Mac. A pass measures every drive; when together they hold
// more reclaimable bytes than the budget, it evicts across drives, least recently used first,
// until the total fits, then holds each drive to its own limit the same way. Index reads and the
// eviction writes run on a connection per drive that this module keeps, never under a drive's
// cache lock.
//
// Thread-safety: a Shared belongs to one thread (the daemon's shared-cache worker). It takes each
// drive's `Cache::mu` only briefly, and never two at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/change_stamp.h"
#include "daemon/core/index/index.h"

namespace pelk::cache::shared {

using Instant = std::chrono::steady_clock::time_point;

// When use marks were first seen: marks strictly increase from front to back, at most 4096 pairs.
struct Clock {
  struct Pair {
    uint64_t mark = 0;
    std::optional<Instant> seen_at;
  };
  std::deque<Pair> pairs;

  // The newest use mark at `now`.
  void advance(uint64_t mark, Instant now);
  // When the first pair whose mark is not below `used` was seen (possibly never), or `otherwise`
  // when every mark is below it.
  std::optional<Instant> when(uint64_t used, Instant otherwise) const;
};

struct Candidate {
  Hash hash{};
  uint32_t len = 0;
  int64_t last_used = 0;
};

struct DriveEntry {
  std::unique_ptr<index::Index> reader;
  Clock clock;
  // The newest use mark last read of the cache's own index, and where that index stood before it
  // was read: while the index stands there, a pass keeps the mark instead of asking again.
  struct Newest {
    index::ChangeStamp at;
    int64_t mark = 0;
  };
  std::optional<Newest> newest;
  std::deque<Candidate> candidates;  // coldest first
  std::optional<Instant> walk_again_at;
};

// One served drive: its id and its cache.
using Drives = std::vector<std::pair<std::string, std::shared_ptr<Cache>>>;

struct Pass {
  uint64_t total = 0;    // reclaimable bytes measured
  uint64_t evicted = 0;  // bytes this pass evicted, own limits included
};

class Shared {
 public:
  explicit Shared(uint64_t budget) : budget_(budget) {}

  Pass balance(const Drives& drives);
  Pass balance_at(const Drives& drives, Instant now);

  bool warned() const { return warned_; }
  const std::map<std::string, DriveEntry>& entries() const { return drives_; }

 private:
  // The drive's own index connection, opened when it has none.
  Result<index::Index*, std::string> reader(const std::string& id, Cache& cache);
  // The cache's newest use mark (called with its lock held), asked of its index only when the
  // index has moved since the entry's last answer or touches are waiting to be written.
  CacheResult<int64_t> newest_use(DriveEntry& entry, Cache& cache);
  bool walk(const std::string& id, Cache& cache, Instant now);
  Result<uint64_t, std::string> shed(const std::string& id, Cache& cache, const std::vector<Candidate>& chosen);
  void unlink_owed(const std::string& id, Cache& cache);
  // The drive's unreclaimable bytes counted now through its reader (dropped when it fails).
  Result<uint64_t, std::string> count_unreclaimable(const std::string& id, Cache& cache);
  uint64_t own_limits(const Drives& drives, Instant now);
  // Up to 64 front candidates of the drive, stopping after the one that makes them cover `want`.
  std::vector<Candidate> take_front(DriveEntry& entry, uint64_t want);

  std::map<std::string, DriveEntry> drives_;
  uint64_t budget_;
  bool warned_ = false;
};

}  // namespace pelk::cache::shared
