// A value behind an asynchronous lock: AsyncRwLocked<T> (many readers or one writer) and
// AsyncLocked<T> (one holder). The guards give access to the value while they live; take them
// with co_await and keep them only across the awaits the lock is meant to cover.
//
// unguarded() reaches the value without the lock, for the fields that never change after the
// record is made or that carry a lock of their own (a record's maps, its atomics).
//
// Thread-safety: as AsyncRwLock; the value itself is only as safe as the guard discipline.
#pragma once

#include <utility>

#include <asio/awaitable.hpp>

#include "smb/server/runtime/async_mutex.h"
#include "smb/server/runtime/async_rw_lock.h"
#include "smb/server/runtime/locked_ref.h"

namespace pelk::smb {

template <class T>
class AsyncRwLocked {
 public:
  using ReadRef = LockedRef<AsyncRwLock::ReadGuard, const T>;
  using WriteRef = LockedRef<AsyncRwLock::WriteGuard, T>;

  template <class... Args>
  explicit AsyncRwLocked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  asio::awaitable<ReadRef> read() const { co_return ReadRef(co_await lock_.read(), &value_); }
  asio::awaitable<WriteRef> write() { co_return WriteRef(co_await lock_.write(), &value_); }

  const T& unguarded() const { return value_; }
  T& unguarded() { return value_; }
  const AsyncRwLock& lock() const { return lock_; }

 private:
  mutable AsyncRwLock lock_;
  T value_;
};

template <class T>
class AsyncLocked {
 public:
  using Ref = LockedRef<AsyncMutex::Guard, T>;

  template <class... Args>
  explicit AsyncLocked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  asio::awaitable<Ref> lock() { co_return Ref(co_await mutex_.lock(), &value_); }

 private:
  AsyncMutex mutex_;
  T value_;
};

}  // namespace pelk::smb
