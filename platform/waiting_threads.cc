#include "platform/waiting_threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/threads.h"

namespace pelk::platform {

struct WaitingThreads::State {
  const size_t cap;
  const std::chrono::nanoseconds idle_limit;
  std::mutex mu;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  size_t threads = 0;
  size_t waiting = 0;  // threads waiting for a job, not yet handed one
  bool stopping = false;

  State(size_t c, std::chrono::nanoseconds idle) : cap(c), idle_limit(idle) {}

  // The body of every thread: jobs until the pool stops or no job came for the idle limit.
  static void serve(const std::shared_ptr<State>& s) {
    std::unique_lock hold(s->mu);
    for (;;) {
      if (s->jobs.empty()) {
        ++s->waiting;
        const bool woken = s->wake.wait_for(hold, s->idle_limit, [&] { return s->stopping || !s->jobs.empty(); });
        --s->waiting;
        if (!woken || s->jobs.empty()) {
          --s->threads;
          return;
        }
      }
      std::function<void()> job = std::move(s->jobs.front());
      s->jobs.pop_front();
      hold.unlock();
      (void)run_caught(job);
      job = nullptr;  // what the job held goes before the thread waits again
      hold.lock();
    }
  }
};

WaitingThreads::WaitingThreads(size_t cap, std::chrono::nanoseconds idle_limit)
    : state_(std::make_shared<State>(cap, idle_limit)) {}

WaitingThreads::~WaitingThreads() {
  {
    std::lock_guard hold(state_->mu);
    state_->stopping = true;
  }
  state_->wake.notify_all();
}

Result<void, std::string> WaitingThreads::run(std::function<void()> job) {
  std::unique_lock hold(state_->mu);
  // A waiting thread not yet claimed by an earlier job takes this one.
  if (state_->waiting > state_->jobs.size()) {
    state_->jobs.push_back(std::move(job));
    hold.unlock();
    state_->wake.notify_one();
    return {};
  }
  if (state_->threads >= state_->cap) {
    return Err("every one of the " + std::to_string(state_->cap) + " threads is busy");
  }
  ++state_->threads;
  hold.unlock();
  // The new thread runs this job first, then waits for others.
  auto started = start_thread([s = state_, job = std::move(job)]() mutable {
    (void)run_caught(job);
    job = nullptr;
    State::serve(s);
  });
  if (!started) {
    hold.lock();
    --state_->threads;
    return Err(started.error());
  }
  started->detach();
  return {};
}

size_t WaitingThreads::threads() const {
  std::lock_guard hold(state_->mu);
  return state_->threads;
}

size_t WaitingThreads::waiting() const {
  std::lock_guard hold(state_->mu);
  return state_->waiting;
}

}  // namespace pelk::platform
