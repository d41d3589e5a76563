// SharedFlushOf: the flushes of one file or folder, shared by the threads that ask for one at the
// same time. Each asker takes a ticket once what it wrote is there; a flush covers every ticket
// taken before it began. An asker whose ticket a finished flush covers takes that flush's answer;
// one that came while a flush was already under way waits for it to end, and then either a later
// asker's flush covers it or it flushes itself for everyone waiting. So writers that finish
// together pay one flush, and a failed flush is the answer of every ticket it covered, never
// hidden by a later flush that succeeded.
//
// Thread-safety: run may be called from any number of threads at once; at most one flush runs at
// a time, on the thread of the asker that started it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/result.h"

namespace pelk::platform {

template <class Error>
class SharedFlushOf {
 public:
  using Answer = Result<void, Error>;
  using Flush = std::function<Answer()>;

  // Answers once a flush that began after this call has ended: its answer.
  Answer run(const Flush& flush) {
    std::unique_lock hold(mu_);
    const uint64_t mine = ++asked_;
    for (;;) {
      for (const Failure& f : failures_) {
        if (mine > f.from && mine <= f.through) return Err(f.error);
      }
      if (done_ >= mine) return {};
      if (!running_) break;
      changed_.wait(hold);
    }
    running_ = true;
    const uint64_t from = covered_;
    const uint64_t through = asked_;
    hold.unlock();
    Answer flushed = [&]() -> Answer {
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

  // How many flushes ran, and how many tickets were taken (tests).
  uint64_t flushes() const {
    std::lock_guard hold(mu_);
    return flushes_;
  }
  uint64_t asked() const {
    std::lock_guard hold(mu_);
    return asked_;
  }

 private:
  struct Failure {
    uint64_t from = 0;  // the tickets after this one, up to `through`
    uint64_t through = 0;
    Error error;
  };
  static constexpr size_t kFailuresKept = 64;

  mutable std::mutex mu_;
  std::condition_variable changed_;
  uint64_t asked_ = 0;
  uint64_t covered_ = 0;  // the last ticket a flush, good or failed, was started for
  uint64_t done_ = 0;     // every ticket up to here is covered by a good flush, unless failed below
  uint64_t flushes_ = 0;
  bool running_ = false;
  std::deque<Failure> failures_;
};

}  // namespace pelk::platform
