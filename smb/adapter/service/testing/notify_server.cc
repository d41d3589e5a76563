/*
 * Runs the server on two threads that share one io_context. The constructor waits until a
 * coroutine there reports how the bind went, so failure_ and port_ are settled before it returns.
 * Later calls work on that running server, and stop() ends the runtime and joins its threads.
 */
#include "smb/adapter/service/testing/notify_server.h"

#include <chrono>
#include <future>

#include <asio/use_future.hpp>

#include "smb/server/state/connection.h"
#include "smb/server/testing/directory_backend.h"

namespace pelk::smb::adapter::testing {

// The work guard keeps run() from returning while no task is queued.
NotifyServer::NotifyServer() : work_(asio::make_work_guard(io_)) {
  auto builder = SmbServer::builder();
  // Port 0 lets the system pick a free port, which is read back after the bind.
  builder.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  builder.user(kNotifyUser, kNotifyPassword);
  auto built = SmbServer::build(std::move(builder));
  if (!built) {
    failure_ = built.error().message();
    return;
  }
  server_ = *built;
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  std::promise<std::string> bound;
  auto bound_future = bound.get_future();
  asio::co_spawn(
      io_,
      [this, &bound]() -> asio::awaitable<void> {
        auto b = co_await server_->bind();
        if (!b) {
          bound.set_value(b.error().text);
          co_return;
        }
        // Reported before serve(), so the constructor can go on while the server runs.
        bound.set_value({});
        (void)co_await server_->serve();
      },
      asio::detached);
  if (bound_future.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    failure_ = "the server did not bind within a minute";
    return;
  }
  failure_ = bound_future.get();
  if (failure_.empty()) {
    auto at = server_->local_endpoint();
    port_ = at ? at->port() : 0;
    if (port_ == 0) failure_ = "the server is bound to no port";
  }
}

NotifyServer::~NotifyServer() { stop(); }

void NotifyServer::stop() {
  if (server_) server_->shutdown();
  work_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
  // Emptied so that the destructor's stop() after an explicit one joins nothing twice.
  threads_.clear();
}

Result<void, std::string> NotifyServer::add_share(const std::string& name, const std::string& folder) {
  smb::testing::DirectoryShare d;
  d.root = folder;
  auto backend = smb::testing::DirectoryBackend::make(std::move(d));
  if (!backend) return Err(backend.error().text);
  Share share(name, *backend);
  share.user(kNotifyUser);
  auto added = server_->config().add_share(std::move(share));
  if (!added) return Err(added.error().message());
  return {};
}

size_t NotifyServer::held_notifies() {
  auto count = asio::co_spawn(
      io_,
      [this]() -> asio::awaitable<size_t> {
        size_t held = 0;
        for (const auto& conn : server_->state()->connections.live()) {
          // Each connection is locked in its turn, so the sum is not a snapshot of one instant
          // across connections.
          auto pending = co_await conn->pending_notifies.lock();
          held += pending->size();
        }
        co_return held;
      },
      asio::use_future);
  // Blocks the calling thread until the coroutine has run on the server's threads.
  return count.get();
}

}  // namespace pelk::smb::adapter::testing
