// SharedFlush: the flushes of one file, shared by the threads that ask for one at the same time.
// Each asker takes a ticket once what it wrote is in the file; a flush covers every ticket taken
// before it began. An asker whose ticket a finished flush covers takes that flush's answer; one
// that came while a flush was already under way waits for it to end, and then either a later
// asker's flush covers it or it flushes itself for everyone waiting. So savers that commit to the
// index together pay one flush of its log, and a failed flush is the answer of every ticket it
// covered, never hidden by a later flush that succeeded.
//
// Thread-safety: run may be called from any number of threads at once; at most one flush runs at
// a time, on the thread of the asker that started it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

class SharedFlush {
 public:
  using Flush = std::function<sql::SqlResult<void>()>;

  // Answers once a flush that began after this call has ended: its answer.
  sql::SqlResult<void> run(const Flush& flush);

  // How many flushes ran, and how many tickets were taken (tests).
  uint64_t flushes() const;
  uint64_t asked() const;

 private:
  struct Failure {
    uint64_t from = 0;  // the tickets after this one, up to `through`
    uint64_t through = 0;
    sql::SqlError error;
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

}  // namespace pelk::index
