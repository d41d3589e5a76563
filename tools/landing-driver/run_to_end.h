// Running one coroutine of the adapter on the driver's runtime from a plain thread and waiting for
// its answer, as the driver's save loop does between the steps a file handle takes.
//
// Thread-safety: any thread that is not one of the runtime's own (it blocks until the answer).
#pragma once

#include <exception>
#include <future>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>

namespace pelk::landing {

template <class T>
T run_to_end(const asio::any_io_executor& runtime, asio::awaitable<T> work) {
  std::promise<T> promise;
  std::future<T> answer = promise.get_future();
  asio::co_spawn(
      runtime,
      [&promise, work = std::move(work)]() mutable -> asio::awaitable<void> {
        promise.set_value(co_await std::move(work));
      },
      [&promise](std::exception_ptr failure) {
        if (failure) promise.set_exception(failure);
      });
  return answer.get();
}

}  // namespace pelk::landing
