// WaitingThreads: threads that wait for work, started on demand up to a cap. A job handed to the
// pool goes to a thread already waiting when there is one, and otherwise to a thread started for
// it, which then stays and waits for the next job: a stream of short jobs (one connection each)
// costs no thread creation once the pool has grown to what the stream needs at once. Threads that
// have waited `idle_limit` without a job end, so a burst leaves no crowd of threads behind.
//
// Thread-safety: any threads may hand jobs over at once. Jobs run concurrently on the pool's
// threads. Dropping the pool lets its waiting threads end and keeps none of the running jobs from
// finishing; it never waits for them, so a job may drop the last reference to whatever owns the
// pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"

namespace pelk::platform {

class WaitingThreads {
 public:
  explicit WaitingThreads(size_t cap, std::chrono::nanoseconds idle_limit = std::chrono::seconds(60));
  ~WaitingThreads();
  WaitingThreads(const WaitingThreads&) = delete;
  WaitingThreads& operator=(const WaitingThreads&) = delete;

  // Runs `job` on a waiting thread, or on a new one while fewer than the cap run. Refused with a
  // sentence when every thread is busy at the cap ("every one of the N threads is busy") or no
  // thread could start (start_thread's sentence); the job is dropped unrun then.
  Result<void, std::string> run(std::function<void()> job);

  // Threads the pool has now, busy or waiting; and those of them waiting for a job.
  size_t threads() const;
  size_t waiting() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelk::platform
