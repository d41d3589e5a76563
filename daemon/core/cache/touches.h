// Recency touches waiting for their writer. Reads append block hashes under the cache lock; the
// list is handed to this outbox, which a drain thread writes into the index through a connection
// of its own, so no read waits for that write.
//
// Thread-safety: the list has its own mutex, taken under the cache lock by the cache and alone by
// the drain thread (which never takes the cache lock). `draining` is swapped atomically so that at
// most one drain thread runs per cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::cache {

// A hand-off happens once the cache's own list holds this many touches.
inline constexpr size_t kTouchHandOff = 256;
// A list of touches longer than this is cut back to its newest kTouchesKept.
inline constexpr size_t kTouchesMax = 65536;
inline constexpr size_t kTouchesKept = 49152;

struct TouchOutbox {
  std::mutex mu;
  std::vector<cipher::Hash> list;  // oldest first
  std::atomic<uint64_t> dropped{0};
  std::atomic<bool> draining{false};

  // The body of the drain thread: writes what arrives until the list is found empty.
  static void drain(std::shared_ptr<TouchOutbox> outbox, std::string index_path);
  // Hashes waiting now (tests and status).
  size_t waiting();
};

}  // namespace pelk::cache
