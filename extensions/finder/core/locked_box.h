// LockedBox: one optional value behind its own lock, the meeting point of the threads that hand a
// value over (the menu and the press after it, a question and its yes, a run and its progress
// notices). Each call holds the lock only while it reads or replaces the value.
//
// Thread-safety: any thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace pelk::finder {

template <typename T>
class LockedBox {
 public:
  LockedBox() = default;
  explicit LockedBox(T value) : value_(std::move(value)) {}

  std::optional<T> get() const {
    std::lock_guard hold(lock_);
    return value_;
  }
  void set(std::optional<T> value) {
    std::lock_guard hold(lock_);
    value_ = std::move(value);
  }
  // The value, leaving the box empty.
  std::optional<T> take() {
    std::lock_guard hold(lock_);
    return std::exchange(value_, std::nullopt);
  }
  // Changes the value in place under the lock (an empty box gets T{} first).
  template <typename Change>
  auto change(Change&& how) {
    std::lock_guard hold(lock_);
    if (!value_) value_.emplace();
    return how(*value_);
  }

 private:
  mutable std::mutex lock_;
  std::optional<T> value_;
};

}  // namespace pelk::finder
