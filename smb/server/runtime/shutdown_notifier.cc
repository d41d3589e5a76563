/*
 * Keeps a flag that is only ever raised and a queue of waiters, both under one mutex. wait()
 * returns early if the flag is up and otherwise enqueues a waiter, which notify() completes or a
 * cancellation withdraws.
 */
#include "smb/server/runtime/shutdown_notifier.h"

#include <algorithm>

namespace pelk::smb {

void ShutdownNotifier::notify() {
  std::deque<std::shared_ptr<detail::Waiter>> woken;
  {
    std::lock_guard g(mu_);
    notified_ = true;
    woken.swap(waiters_);
  }
  // Waiters are completed after the mutex is released: it is not recursive, so a call back into
  // this object under it would deadlock.
  for (auto& w : woken) {
    if (w->claim_grant()) w->complete({});
  }
}

bool ShutdownNotifier::notified() const {
  std::lock_guard g(mu_);
  return notified_;
}

asio::awaitable<void> ShutdownNotifier::wait() {
  if (notified()) co_return;
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code)>(
      [this](auto handler) { enqueue(detail::make_waiter(std::move(handler), this)); },
      asio::use_awaitable);
}

void ShutdownNotifier::enqueue(std::shared_ptr<detail::Waiter> waiter) {
  std::unique_lock g(mu_);
  // Checked again under the lock: a notify() landing after wait()'s own check has already emptied
  // the queue, and a waiter added now would never be woken.
  if (notified_) {
    g.unlock();
    if (waiter->claim_grant()) waiter->complete({});
    return;
  }
  waiters_.push_back(std::move(waiter));
}

void ShutdownNotifier::withdraw(detail::Waiter* waiter) {
  std::lock_guard g(mu_);
  auto it = std::find_if(waiters_.begin(), waiters_.end(),
                         [&](const auto& w) { return w.get() == waiter; });
  if (it != waiters_.end()) waiters_.erase(it);
}

}  // namespace pelk::smb
