// Notify: a one-permit wake-up signal. notify() wakes the oldest waiter; when nobody waits it
// stores one permit instead (a second notify() before anyone waits adds nothing), and the next
// wait() takes that permit and completes at once. A wait honours its coroutine's cancellation
// slot, so it can be raced against a timer: a cancelled wait takes no permit, and a notify() that
// meets only cancelled waiters keeps its permit.
//
// Thread-safety: any threads. The notification must outlive its waiters.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include <asio/awaitable.hpp>

#include "smb/server/runtime/detail/waiter.h"

namespace pelk::smb {

class Notify final : private detail::WaiterQueueOwner {
 public:
  Notify() = default;
  Notify(const Notify&) = delete;
  Notify& operator=(const Notify&) = delete;

  void notify();
  // Completes once a permit is there (at once when one is stored), taking it.
  asio::awaitable<void> wait();
  // Whether a permit is stored and not yet taken.
  bool has_permit() const;

 private:
  void enqueue(std::shared_ptr<detail::Waiter> waiter);
  void withdraw(detail::Waiter* waiter) override;

  mutable std::mutex mu_;
  bool permit_ = false;
  std::deque<std::shared_ptr<detail::Waiter>> waiters_;
};

}  // namespace pelk::smb
