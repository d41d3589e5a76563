// Watch: a single-value broadcast cell. One WatchSender holds the value and replaces or changes it;
// any number of WatchReceivers read the present value and await a change from the value they last
// saw. Changes coalesce: a receiver that was away for three changes wakes once and reads the
// latest. When the sender goes, every waiting receiver wakes and learns that no change will come.
// A wait honours its coroutine's cancellation slot, so it can be raced against a timer.
//
// Thread-safety: any threads. Senders and receivers are not themselves shared between threads
// without a lock; the cell behind them is, and lives as long as any of them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/detail/waiter.h"

namespace pelk::smb {

namespace detail {

template <class T>
class WatchCell final : public WaiterQueueOwner {
 public:
  explicit WatchCell(T value) : value(std::move(value)) {}

  // Wakes every waiter; called after the value changed or the sender went.
  void wake_all() {
    std::deque<std::shared_ptr<Waiter>> woken;
    {
      std::lock_guard g(mu);
      woken.swap(waiters);
    }
    for (auto& w : woken) {
      if (w->claim_grant()) w->complete({});
    }
  }

  void enqueue(std::shared_ptr<Waiter> waiter, uint64_t seen) {
    std::unique_lock g(mu);
    if (version != seen || closed) {
      g.unlock();
      if (waiter->claim_grant()) waiter->complete({});
      return;
    }
    waiters.push_back(std::move(waiter));
  }

  void withdraw(Waiter* waiter) override {
    std::lock_guard g(mu);
    for (auto it = waiters.begin(); it != waiters.end(); ++it) {
      if (it->get() == waiter) {
        waiters.erase(it);
        return;
      }
    }
  }

  std::mutex mu;
  T value;
  uint64_t version = 0;  // counts the changes; a receiver remembers the one it last saw
  bool closed = false;   // the sender is gone
  std::deque<std::shared_ptr<Waiter>> waiters;
};

}  // namespace detail

template <class T>
class WatchReceiver {
 public:
  // The present value; does not count as having seen it.
  T get() const {
    std::lock_guard g(cell_->mu);
    return cell_->value;
  }
  // The present value, which from now on counts as seen.
  T get_and_mark() {
    std::lock_guard g(cell_->mu);
    seen_ = cell_->version;
    return cell_->value;
  }
  // True once the value has changed since this receiver last saw it (at once when it already
  // has), marking the new value seen; false when the sender is gone without a change unseen.
  asio::awaitable<bool> changed() {
    for (;;) {
      {
        std::lock_guard g(cell_->mu);
        if (cell_->version != seen_) {
          seen_ = cell_->version;
          co_return true;
        }
        if (cell_->closed) co_return false;
      }
      co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code)>(
          [this](auto handler) {
            cell_->enqueue(detail::make_waiter(std::move(handler), cell_.get()), seen_);
          },
          asio::use_awaitable);
    }
  }

 private:
  template <class>
  friend class WatchSender;
  WatchReceiver(std::shared_ptr<detail::WatchCell<T>> cell, uint64_t seen) : cell_(std::move(cell)), seen_(seen) {}

  std::shared_ptr<detail::WatchCell<T>> cell_;
  uint64_t seen_;
};

template <class T>
class WatchSender {
 public:
  explicit WatchSender(T initial = T{}) : cell_(std::make_shared<detail::WatchCell<T>>(std::move(initial))) {}
  ~WatchSender() { close(); }
  WatchSender(const WatchSender&) = delete;
  WatchSender& operator=(const WatchSender&) = delete;

  // Replaces the value and wakes every receiver.
  void send(T value) {
    modify([&](T& v) { v = std::move(value); });
  }
  // Changes the value in place (under the cell's lock: keep it short) and wakes every receiver.
  template <class F>
  void modify(F&& change) {
    {
      std::lock_guard g(cell_->mu);
      change(cell_->value);
      ++cell_->version;
    }
    cell_->wake_all();
  }
  T get() const {
    std::lock_guard g(cell_->mu);
    return cell_->value;
  }
  // A receiver for which the present value counts as seen.
  WatchReceiver<T> subscribe() const {
    std::lock_guard g(cell_->mu);
    return WatchReceiver<T>(cell_, cell_->version);
  }

 private:
  void close() {
    {
      std::lock_guard g(cell_->mu);
      cell_->closed = true;
    }
    cell_->wake_all();
  }

  std::shared_ptr<detail::WatchCell<T>> cell_;
};

}  // namespace pelk::smb
