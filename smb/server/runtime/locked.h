// A value behind a plain lock, for the short updates of the server's maps and small fields:
// RwLocked<T> (std::shared_mutex) and Locked<T> (std::mutex). The guards block their thread, so
// they are held for a few instructions and never across a co_await.
//
// Thread-safety: any threads, through the guards.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "smb/server/runtime/locked_ref.h"

namespace pelk::smb {

template <class T>
class RwLocked {
 public:
  using ReadRef = LockedRef<std::shared_lock<std::shared_mutex>, const T>;
  using WriteRef = LockedRef<std::unique_lock<std::shared_mutex>, T>;

  template <class... Args>
  explicit RwLocked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  ReadRef read() const { return ReadRef(std::shared_lock(mu_), &value_); }
  WriteRef write() { return WriteRef(std::unique_lock(mu_), &value_); }
  // A copy taken under the read lock.
  T get() const { return *read(); }
  void set(T value) { *write() = std::move(value); }

 private:
  mutable std::shared_mutex mu_;
  T value_;
};

template <class T>
class Locked {
 public:
  using Ref = LockedRef<std::unique_lock<std::mutex>, T>;

  template <class... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  Ref lock() { return Ref(std::unique_lock(mu_), &value_); }

 private:
  std::mutex mu_;
  T value_;
};

}  // namespace pelk::smb
