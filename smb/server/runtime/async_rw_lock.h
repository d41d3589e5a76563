// AsyncRwLock: many readers or one writer, awaited with co_await. Waiters are served strictly in
// the order they arrived: a reader that arrives while a writer waits queues behind that writer, so
// a stream of readers cannot starve it, and readers queued together behind a writer are let in
// together once it leaves. A waiter yields to the runtime instead of blocking its thread.
//
// A waiting acquisition honours its coroutine's cancellation slot: cancelled, it leaves the queue
// (letting in whoever it held back) and the co_await throws operation_aborted.
//
// Thread-safety: any threads. The lock must outlive its guards and waiters. Guards are movable and
// release on destruction; a guard may be released on another thread than the one that took it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/detail/waiter.h"

namespace pelk::smb {

class AsyncRwLock final : private detail::WaiterQueueOwner {
 public:
  enum class Kind { Read, Write };
  template <Kind K>
  class Guard;
  using ReadGuard = Guard<Kind::Read>;
  using WriteGuard = Guard<Kind::Write>;

  AsyncRwLock() = default;
  AsyncRwLock(const AsyncRwLock&) = delete;
  AsyncRwLock& operator=(const AsyncRwLock&) = delete;

  asio::awaitable<ReadGuard> read();
  asio::awaitable<WriteGuard> write();

  // How many hold it for reading, whether a writer holds it, how many wait: for tests and logs.
  size_t readers() const;
  bool write_held() const;
  size_t waiting() const;

 private:
  struct Entry {
    Kind kind;
    std::shared_ptr<detail::Waiter> waiter;
  };

  template <Kind K>
  asio::awaitable<Guard<K>> acquire();
  bool grant_now_locked(Kind kind);
  void enqueue(Kind kind, std::shared_ptr<detail::Waiter> waiter);
  void release(Kind kind);
  // Grants from the head of the queue while the head can run; the caller completes them unlocked.
  std::vector<std::shared_ptr<detail::Waiter>> grant_queued_locked();
  void withdraw(detail::Waiter* waiter) override;

  template <class Token>
  auto async_acquire(Kind kind, Token&& token) {
    return asio::async_initiate<Token, void(std::error_code)>(
        [this, kind](auto handler) { enqueue(kind, detail::make_waiter(std::move(handler), this)); },
        token);
  }

  mutable std::mutex mu_;
  size_t readers_ = 0;
  bool writer_ = false;
  std::deque<Entry> queue_;
};

// Held while it lives; movable; unlock() lets go early.
template <AsyncRwLock::Kind K>
class AsyncRwLock::Guard {
 public:
  Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
  Guard& operator=(Guard&& other) noexcept {
    if (this != &other) {
      unlock();
      lock_ = std::exchange(other.lock_, nullptr);
    }
    return *this;
  }
  ~Guard() { unlock(); }
  void unlock() {
    if (lock_) std::exchange(lock_, nullptr)->release(K);
  }

 private:
  friend class AsyncRwLock;
  explicit Guard(AsyncRwLock* lock) : lock_(lock) {}
  AsyncRwLock* lock_;
};

}  // namespace pelk::smb
