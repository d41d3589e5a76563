#include "smb/server/runtime/notify.h"

#include <algorithm>

#include <asio/async_result.hpp>
#include <asio/use_awaitable.hpp>

namespace pelk::smb {

void Notify::notify() {
  std::shared_ptr<detail::Waiter> woken;
  {
    std::lock_guard g(mu_);
    // A waiter whose cancellation is under way has lost its state word already: pass it by, so the
    // permit goes to a live waiter or is stored.
    while (!waiters_.empty()) {
      auto w = std::move(waiters_.front());
      waiters_.pop_front();
      if (w->claim_grant()) {
        woken = std::move(w);
        break;
      }
    }
    if (!woken) permit_ = true;
  }
  if (woken) woken->complete({});
}

asio::awaitable<void> Notify::wait() {
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code)>(
      [this](auto handler) { enqueue(detail::make_waiter(std::move(handler), this)); }, asio::use_awaitable);
}

bool Notify::has_permit() const {
  std::lock_guard g(mu_);
  return permit_;
}

void Notify::enqueue(std::shared_ptr<detail::Waiter> waiter) {
  std::unique_lock g(mu_);
  if (permit_) {
    if (!waiter->claim_grant()) return;  // cancelled before it was queued: the permit stays
    permit_ = false;
    g.unlock();
    waiter->complete({});
    return;
  }
  waiters_.push_back(std::move(waiter));
}

void Notify::withdraw(detail::Waiter* waiter) {
  std::lock_guard g(mu_);
  auto it = std::find_if(waiters_.begin(), waiters_.end(), [&](const auto& w) { return w.get() == waiter; });
  if (it != waiters_.end()) waiters_.erase(it);
}

}  // namespace pelk::smb
