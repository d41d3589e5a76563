// Shared counts of a drive's cache: the last count of unreclaimable bytes, and the queue of blocks
// the upload path has sent while they still lie on this Mac's disk.
//
// Thread-safety: each locks itself and is shared through std::shared_ptr with the upload path, the
// mover and the daemon's status replies. Their mutexes are taken after the cache lock, never
// before it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/result.h"

namespace pelk::index {
class Index;
}

namespace pelk::cache {

using Instant = std::chrono::steady_clock::time_point;

// The last count of resident bytes that eviction cannot give back, with the resident figure it
// was taken against, standing in while a fresh count would be too slow.
class LastCount {
 public:
  struct Record {
    uint64_t unreclaimable = 0;
    uint64_t resident = 0;
    Instant at{};
  };

  // Counts when the index can do so cheaply (forced the first time), else answers the last count
  // with everything resident since taken as unreclaimable, said once until a cheap count again.
  Result<uint64_t, CacheError> resolve(index::Index& index, uint64_t resident);
  void record(uint64_t unreclaimable, uint64_t resident);
  std::optional<Record> last() const;

 private:
  mutable std::mutex mu_;
  std::optional<Record> record_;
  bool warned_ = false;
};

// One block sent to the object store while it lies on this Mac's disk.
struct Shipped {
  cipher::Hash hash{};
  uint32_t len = 0;
  bool operator==(const Shipped&) const = default;
};

// Blocks sent while on this Mac's disk, oldest first, until the mover or the room search of saves
// takes them. Active exactly while fetched blocks are kept on a storage disk or nowhere.
class Undrained {
 public:
  static constexpr size_t kMaxEntries = 65536;

  // Turning it off empties the queue.
  void set_active(bool active);
  bool active() const;
  // When active: appends each entry, letting the front one go whenever the queue passes its cap.
  void push(const std::vector<Shipped>& entries);
  // Up to n entries from the front, in order.
  std::vector<Shipped> take(size_t n);
  // Puts entries taken earlier back at the front, in their order; no cap applies.
  void give_back(const std::vector<Shipped>& entries);
  uint64_t bytes() const;
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::deque<Shipped> queue_;
  uint64_t bytes_ = 0;
  bool active_ = false;
};

}  // namespace pelk::cache
