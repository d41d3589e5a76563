// InFlight: one count on the cache's shared counter of batches in flight (staged save batches and
// eviction batches that run without the cache lock), so the resident figure is not resynced from
// the index while their blocks are not settled in it.
//
// Thread-safety: the counter is atomic and shared; an InFlight itself is owned by one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace pelk::cache {

// One count on a shared counter of batches in flight, given back when dropped.
class InFlight {
 public:
  InFlight() = default;
  explicit InFlight(std::shared_ptr<std::atomic<uint32_t>> counter);
  InFlight(InFlight&& o) noexcept = default;
  InFlight& operator=(InFlight&& o) noexcept;
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  ~InFlight();

 private:
  void give_back();
  std::shared_ptr<std::atomic<uint32_t>> counter_;
};

}  // namespace pelk::cache
