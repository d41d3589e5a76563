// LinkRunner: runs the daemon link's coroutines on a runtime thread of its own while the test
// thread plays the frame peer and moves the clock. start() hands back a Pending whose answer the
// test can look for without waiting (done) or wait for within a bound (get).
//
// Thread-safety: start and the Pending's calls from any thread; the runner must outlive the
// coroutines it started (it stops its runtime when it goes).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace pelk::testing {

template <class T>
class Pending {
 public:
  bool done() const {
    std::lock_guard g(mu_);
    return value_.has_value();
  }
  // The answer, waiting for it at most a minute (then throws, failing the test).
  T& get(std::chrono::steady_clock::duration bound = std::chrono::minutes(1)) {
    std::unique_lock g(mu_);
    if (!cv_.wait_for(g, bound, [&] { return value_.has_value(); })) {
      throw std::runtime_error("the link's call did not finish within its bound");
    }
    return *value_;
  }
  void set(T value) {
    {
      std::lock_guard g(mu_);
      value_.emplace(std::move(value));
    }
    cv_.notify_all();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> value_;
};

class LinkRunner {
 public:
  LinkRunner() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
  ~LinkRunner() {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  LinkRunner(const LinkRunner&) = delete;
  LinkRunner& operator=(const LinkRunner&) = delete;

  template <class T>
  std::shared_ptr<Pending<T>> start(asio::awaitable<T> task) {
    auto pending = std::make_shared<Pending<T>>();
    asio::co_spawn(
        io_,
        [pending, task = std::move(task)]() mutable -> asio::awaitable<void> { pending->set(co_await std::move(task)); },
        asio::detached);
    return pending;
  }
  std::shared_ptr<Pending<bool>> start(asio::awaitable<void> task) {
    auto pending = std::make_shared<Pending<bool>>();
    asio::co_spawn(
        io_,
        [pending, task = std::move(task)]() mutable -> asio::awaitable<void> {
          co_await std::move(task);
          pending->set(true);
        },
        asio::detached);
    return pending;
  }
  // Starts the task and waits (bounded) for its answer.
  template <class T>
  T run(asio::awaitable<T> task) {
    auto pending = start(std::move(task));
    return std::move(pending->get());
  }
  void run(asio::awaitable<void> task) { (void)start(std::move(task))->get(); }
  asio::io_context& io() { return io_; }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace pelk::testing
