// run_awaitable: runs one coroutine of the server's runtime to its end on a fresh one-thread
// runtime and gives its answer, for tests that call a backend or handle operation directly.
#pragma once

#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

namespace pelk::smb::testing {

template <class T>
T run_awaitable(asio::awaitable<T> task) {
  asio::io_context io;
  std::optional<T> out;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(task)); }, asio::detached);
  io.run();
  return std::move(*out);
}

inline void run_awaitable(asio::awaitable<void> task) {
  asio::io_context io;
  asio::co_spawn(io, std::move(task), asio::detached);
  io.run();
}

}  // namespace pelk::smb::testing
