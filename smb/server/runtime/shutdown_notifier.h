// ShutdownNotifier: the server's stop signal. Once notify() is called it stays raised: every wait,
// before or after, completes. A wait honours its coroutine's cancellation slot, so it can be raced
// against an accept (asio's awaitable operator ||): the loser is cancelled and leaves nothing
// behind, and a notification is never lost to that race.
//
// Thread-safety: any threads. The notifier must outlive its waiters.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/detail/waiter.h"

namespace pelk::smb {

class ShutdownNotifier final : private detail::WaiterQueueOwner {
 public:
  ShutdownNotifier() = default;
  ShutdownNotifier(const ShutdownNotifier&) = delete;
  ShutdownNotifier& operator=(const ShutdownNotifier&) = delete;

  void notify();
  bool notified() const;
  // Completes once notify() has been called (at once if it already was).
  asio::awaitable<void> wait();

 private:
  void enqueue(std::shared_ptr<detail::Waiter> waiter);
  void withdraw(detail::Waiter* waiter) override;

  mutable std::mutex mu_;
  bool notified_ = false;
  std::deque<std::shared_ptr<detail::Waiter>> waiters_;
};

}  // namespace pelk::smb
