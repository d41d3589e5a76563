/*
 * Lets coroutines share or own a lock through brief std::mutex sections and a queue of waiters.
 * acquire() tries to get in at once and otherwise suspends through async_acquire(), which leads to
 * enqueue(). release() and withdraw() both end in grant_queued_locked(), which counts the new
 * holders in before they resume, so a resumed acquire() only has to wrap the hold in a Guard.
 * Waiters are completed after the mutex is dropped.
 */
#include "smb/server/runtime/async_rw_lock.h"

#include <algorithm>

namespace pelk::smb {

template <AsyncRwLock::Kind K>
asio::awaitable<AsyncRwLock::Guard<K>> AsyncRwLock::acquire() {
  bool now;
  {
    std::lock_guard g(mu_);
    now = grant_now_locked(K);
  }
  if (!now) co_await async_acquire(K, asio::use_awaitable);
  co_return Guard<K>(this);
}

asio::awaitable<AsyncRwLock::ReadGuard> AsyncRwLock::read() { return acquire<Kind::Read>(); }
asio::awaitable<AsyncRwLock::WriteGuard> AsyncRwLock::write() { return acquire<Kind::Write>(); }

size_t AsyncRwLock::readers() const {
  std::lock_guard g(mu_);
  return readers_;
}

bool AsyncRwLock::write_held() const {
  std::lock_guard g(mu_);
  return writer_;
}

size_t AsyncRwLock::waiting() const {
  std::lock_guard g(mu_);
  return queue_.size();
}

// Nobody may overtake a queued waiter, so only an empty queue lets an arrival in at once.
bool AsyncRwLock::grant_now_locked(Kind kind) {
  if (!queue_.empty() || writer_) return false;
  if (kind == Kind::Read) {
    ++readers_;
    return true;
  }
  if (readers_ > 0) return false;
  writer_ = true;
  return true;
}

void AsyncRwLock::enqueue(Kind kind, std::shared_ptr<detail::Waiter> waiter) {
  std::unique_lock g(mu_);
  // The state may have changed between the fast check and this initiation.
  if (grant_now_locked(kind)) {
    waiter->claim_grant();
    g.unlock();
    waiter->complete({});
    return;
  }
  queue_.push_back(Entry{kind, std::move(waiter)});
}

void AsyncRwLock::release(Kind kind) {
  std::vector<std::shared_ptr<detail::Waiter>> granted;
  {
    std::lock_guard g(mu_);
    if (kind == Kind::Read) {
      --readers_;
    } else {
      writer_ = false;
    }
    granted = grant_queued_locked();
  }
  for (auto& w : granted) w->complete({});
}

std::vector<std::shared_ptr<detail::Waiter>> AsyncRwLock::grant_queued_locked() {
  std::vector<std::shared_ptr<detail::Waiter>> granted;
  // With two readers and then a writer queued on a free lock, one pass grants both readers,
  // raising readers_ to 2, and stops at the writer. A granted writer ends the loop by setting
  // writer_.
  while (!queue_.empty() && !writer_) {
    Entry& head = queue_.front();
    if (head.kind == Kind::Write && readers_ > 0) break;
    auto waiter = std::move(head.waiter);
    Kind kind = head.kind;
    queue_.pop_front();
    // A waiter cancelled a moment ago is completed by its canceller; skip it.
    if (!waiter->claim_grant()) continue;
    if (kind == Kind::Read) {
      ++readers_;
    } else {
      writer_ = true;
    }
    granted.push_back(std::move(waiter));
  }
  return granted;
}

void AsyncRwLock::withdraw(detail::Waiter* waiter) {
  std::vector<std::shared_ptr<detail::Waiter>> granted;
  {
    std::lock_guard g(mu_);
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const Entry& e) { return e.waiter.get() == waiter; });
    // The waiter may be gone already, as grant_queued_locked() pops an entry before it finds that
    // it was cancelled.
    if (it != queue_.end()) queue_.erase(it);
    // Removing a writer from the head can unblock the readers behind it, though no holder has
    // released anything.
    granted = grant_queued_locked();
  }
  for (auto& w : granted) w->complete({});
}

}  // namespace pelk::smb
