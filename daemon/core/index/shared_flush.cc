/*
 * Lets threads that ask at the same time share one flush: each takes a ticket, one runs the flush
 * unlocked, and the rest wait until a result covers theirs.
 */
#include "daemon/core/index/shared_flush.h"

namespace pelk::index {

sql::SqlResult<void> SharedFlush::run(const Flush& flush) {
  std::unique_lock hold(mu_);
  const uint64_t mine = ++asked_;
  for (;;) {
    // Comes before the done_ test, since a later good flush raises done_ past tickets that failed.
    for (const Failure& f : failures_) {
      if (mine > f.from && mine <= f.through) return Err(f.error);
    }
    if (done_ >= mine) return {};
    if (!running_) break;
    changed_.wait(hold);
  }
  running_ = true;
  const uint64_t from = covered_;
  // Tickets taken after this wait for the next flush: if 2 to 8 arrive while 1 is flushing, the
  // next covers 2 to 8.
  const uint64_t through = asked_;
  hold.unlock();
  sql::SqlResult<void> flushed = [&]() -> sql::SqlResult<void> {
    try {
      return flush();
    } catch (...) {
      // Whoever waits must not wait for ever: the flush counts as not done, then the throw goes on.
      std::lock_guard again(mu_);
      running_ = false;
      covered_ = through;
      changed_.notify_all();
      throw;
    }
  }();
  hold.lock();
  ++flushes_;
  running_ = false;
  covered_ = through;
  if (flushed) {
    done_ = through;
  } else {
    if (failures_.size() == kFailuresKept) failures_.pop_front();
    failures_.push_back(Failure{from, through, flushed.error()});
  }
  changed_.notify_all();
  return flushed;
}

uint64_t SharedFlush::flushes() const {
  std::lock_guard hold(mu_);
  return flushes_;
}

uint64_t SharedFlush::asked() const {
  std::lock_guard hold(mu_);
  return asked_;
}

}  // namespace pelk::index
