// Channel: an unbounded queue from any number of senders to one receiving thread. Closing it lets
// the receiver end after the value in hand; a closed channel takes nothing more.
//
// Thread-safety: one mutex and a condition variable; sending never waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace pelk::platform {

template <typename T>
class Channel {
 public:
  // False once the channel is closed.
  bool push(T value) {
    {
      std::lock_guard<std::mutex> held(mu_);
      if (closed_) return false;
      values_.push_back(std::move(value));
    }
    arrived_.notify_one();
    return true;
  }
  // The next value, waiting for one; none once the channel is closed.
  std::optional<T> next() {
    std::unique_lock<std::mutex> held(mu_);
    arrived_.wait(held, [this] { return closed_ || !values_.empty(); });
    if (closed_) return std::nullopt;
    T value = std::move(values_.front());
    values_.pop_front();
    return value;
  }
  void close() {
    {
      std::lock_guard<std::mutex> held(mu_);
      closed_ = true;
    }
    arrived_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<T> values_;
  bool closed_ = false;
};

}  // namespace pelk::platform
