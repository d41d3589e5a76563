// AsyncMutex: one holder at a time, awaited with co_await, waiters served in arrival order; the
// exclusive half of AsyncRwLock, with the same cancellation and thread-safety rules.
#pragma once

#include <asio/awaitable.hpp>

#include "smb/server/runtime/async_rw_lock.h"

namespace pelk::smb {

class AsyncMutex {
 public:
  using Guard = AsyncRwLock::WriteGuard;

  asio::awaitable<Guard> lock() { return lock_.write(); }
  bool held() const { return lock_.write_held(); }
  size_t waiting() const { return lock_.waiting(); }

 private:
  AsyncRwLock lock_;
};

}  // namespace pelk::smb
