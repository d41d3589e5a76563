/*
 * Mixes the wall clock, the process id and an atomic counter into one 64-bit number, taking no
 * lock.
 */
#include "smb/adapter/opens/session_id.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>

namespace pelk::smb::adapter {

uint64_t next_session_number() {
  static std::atomic<uint64_t> counter{1};
  // Relaxed order is enough: callers need distinct values, and no other memory is published
  // through the counter.
  return counter.fetch_add(1, std::memory_order_relaxed);
}

uint64_t new_session_id() {
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  const int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
  const uint64_t wall = nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
  const uint64_t pid = static_cast<uint64_t>(::getpid());
  return wall ^ (pid << 40) ^ std::rotl(next_session_number(), 20);
}

}  // namespace pelk::smb::adapter
