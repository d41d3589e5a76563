// Bounded jobs: work that may hang on a dead disk runs on a thread of its own and is waited for only
// up to a bound. A job that outlives its bound keeps running; its caller parks it (a `Parked` in the
// drive's watch record) and later looks at it again instead of starting a second one.
//
// Thread-safety: the job thread owns a copy of what it uses and hands its answer over a promise
// whose reader may be gone.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "daemon/service/workers/away/watch.h"

namespace pelk::service::away {

// Starts the job on an unnamed thread; a thread that cannot be had ends the daemon.
template <class T>
Parked<T> start_bounded(std::function<T()> job, int64_t now) {
  auto promise = std::make_shared<std::promise<T>>();
  Parked<T> parked{now, promise->get_future().share()};
  try {
    std::thread([promise, job = std::move(job)]() mutable {
      // A promise dropped without a value reads as a thread gone without an answer.
      try {
        promise->set_value(job());
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
  return parked;
}

// What a look at a job found: its answer, still running, or its thread gone without one.
template <class T>
struct Look {
  enum class State { Answered, Running, Gone };
  State state = State::Running;
  std::optional<T> answer;
};

// Waits for the job's answer up to `bound`. With `held`, the wait also ends as soon as `held` says
// the job is one a test keeps hung, so that a test's bound can be long enough for any answering job
// on a loaded machine and a hung one still costs it nothing.
template <class T>
Look<T> look_at(const Parked<T>& job, std::chrono::nanoseconds bound, const std::function<bool()>& held = {}) {
  Look<T> out;
  if (!held) {
    if (job.answer.wait_for(bound) != std::future_status::ready) return out;
  } else {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (job.answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      if (held() || std::chrono::steady_clock::now() >= until) return out;
    }
  }
  try {
    out.answer.emplace(job.answer.get());
    out.state = Look<T>::State::Answered;
  } catch (const std::future_error&) {
    out.state = Look<T>::State::Gone;
  }
  return out;
}

}  // namespace pelk::service::away
