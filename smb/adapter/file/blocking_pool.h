// BlockingPool: threads of the adapter's own for file work that blocks (full flushes, clones and
// copies, making a save safe, parking a copy), so that such work never holds a thread of the
// server's runtime. A coroutine hands a job over with `run` and resumes on its own executor with
// the job's answer; `post` hands over a job nobody waits for. Jobs queued when the pool goes still
// run before its threads end.
//
// Thread-safety: any threads. Jobs run concurrently on the pool's threads and must guard what they
// share; the pool keeps asio's queue and, under a lock of its own, whether it has finished. Nothing
// may hand the pool a job while it is destroyed (finish() first, for callers that may still be at
// work), and a runtime that callers resume on must outlive it (its threads may still be handing an
// answer back).
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/async_result.hpp>
#include <asio/associated_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace pelk::smb::adapter {

class BlockingPool {
 public:
  explicit BlockingPool(size_t threads = 4) : pool_(threads) {}
  // Runs every job already queued, then ends the threads.
  ~BlockingPool() { finish(); }
  // The same, leaving the pool in place: a job handed over afterwards runs right where it is
  // handed over, so a caller still at work while its owner shuts down neither waits on a pool
  // that is gone nor finds it freed.
  void finish() {
    {
      std::lock_guard<std::mutex> hold(mu_);
      finished_ = true;
    }
    pool_.wait();
  }
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs `job` on a pool thread; the caller resumes on its own executor with the job's answer, or
  // with none when the job threw. A caller that is gone by then (its runtime stopped) is not
  // resumed; the job still runs to its end.
  template <class F, class R = std::invoke_result_t<F&>>
  asio::awaitable<std::optional<R>> run(F job) {
    static_assert(!std::is_void_v<R>, "a job run for its answer answers something");
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
        [this](auto handler, F job) {
          auto resume = asio::get_associated_executor(handler);
          auto task = [job = std::move(job), handler = std::move(handler), resume]() mutable {
            std::optional<R> answer;
            try {
              answer.emplace(job());
            } catch (...) {
              answer.reset();
            }
            asio::post(resume, [handler = std::move(handler), answer = std::move(answer)]() mutable {
              std::move(handler)(std::move(answer));
            });
          };
          if (!hand_over(task)) task();
        },
        asio::use_awaitable, std::move(job));
  }

  // Runs `job` on a pool thread; nobody waits for it. A job that throws has ended there.
  template <class F>
  void post(F job) {
    auto task = [job = std::move(job)]() mutable {
      try {
        job();
      } catch (...) {
      }
    };
    if (!hand_over(task)) task();
  }

 private:
  // Queues `task` on the pool unless it has finished; false then, and `task` is left as it was.
  template <class Task>
  bool hand_over(Task& task) {
    std::lock_guard<std::mutex> hold(mu_);
    if (finished_) return false;
    asio::post(pool_, std::move(task));
    return true;
  }

  std::mutex mu_;  // orders hand-overs with finish()
  bool finished_ = false;
  asio::thread_pool pool_;
};

// Runs `job` on the pool, or right where it is asked for when there is no pool; none when the job
// threw.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<std::optional<R>> run_blocking(BlockingPool* pool, F job) {
  if (pool != nullptr) co_return co_await pool->run(std::move(job));
  try {
    co_return std::optional<R>(job());
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace pelk::smb::adapter
