// SetOnce<T>: a slot filled at most once. The first fill wins; a later one keeps the first value
// and drops the new one. Once filled the value never changes, so get() hands out a reference that
// stays valid for the slot's life.
//
// Thread-safety: any threads; fills are serialized, reads after a fill need no lock.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace pelk::smb {

template <class T>
class SetOnce {
 public:
  SetOnce() = default;
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;

  // True when this call filled the slot; false when it was already filled (value dropped).
  bool set(T value) {
    std::lock_guard g(mu_);
    if (filled_.load(std::memory_order_relaxed)) return false;
    value_.emplace(std::move(value));
    filled_.store(true, std::memory_order_release);
    return true;
  }
  // The value, or null while the slot is empty.
  const T* get() const {
    return filled_.load(std::memory_order_acquire) ? &*value_ : nullptr;
  }
  bool is_set() const { return filled_.load(std::memory_order_acquire); }

 private:
  std::mutex mu_;
  std::atomic<bool> filled_{false};
  std::optional<T> value_;
};

}  // namespace pelk::smb
