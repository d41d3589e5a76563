/*
 * Turns a builder's checked state into a server, binds its listener and runs the accept loop until
 * shutdown. A bind must have succeeded before serve is called. The mutex guards the listener
 * pointer, the bound address and the serving flag, while the acceptor, once published, is used on
 * its own strand.
 */
#include "smb/server/server/smb_server.h"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include "smb/server/connection/accept_loop.h"
#include "smb/server/connection/slow_frame.h"
#include "smb/server/dispatch/dispatch.h"
#include "smb/server/dispatch/frame_task.h"

namespace pelk::smb {
namespace {

std::string endpoint_text(const asio::ip::tcp::endpoint& ep) {
  return ep.address().to_string() + ":" + std::to_string(ep.port());
}

}  // namespace

ConnectionConfig ServerOptions::default_connection_config() {
  ConnectionConfig c;
  c.reader.runner = run_frame;
  c.reader.interim_bytes = interim_bytes;
  c.reader.slow_frame = slow_frame;
  return c;
}

Result<std::shared_ptr<SmbServer>, BuildError> SmbServer::build(SmbServerBuilder builder, ServerOptions options) {
  auto state = std::move(builder).build_state();
  // A refused description returns the builder's error unchanged and no server is made.
  if (!state) return std::move(state).failure();
  return from_state(std::move(*state), std::move(options));
}

std::shared_ptr<SmbServer> SmbServer::from_state(std::shared_ptr<ServerState> state, ServerOptions options) {
  return std::make_shared<SmbServer>(std::move(state), std::move(options));
}

asio::awaitable<IoResult<void>> SmbServer::bind() { co_return co_await bind_at(state_->config.listen); }

asio::awaitable<IoResult<void>> SmbServer::bind_at(asio::ip::tcp::endpoint at) {
  auto ex = co_await asio::this_coro::executor;
  // Held to the end of the coroutine, which is sound only because nothing below suspends: after a
  // co_await it could resume, and unlock, on another thread.
  std::lock_guard lock(mu_);
  if (listener_) co_return IoResult<void>{};
  auto acceptor = std::make_shared<asio::ip::tcp::acceptor>(asio::make_strand(ex));
  std::error_code ec;
  acceptor->open(at.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec keeps the first failure.
  if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(at, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return Err(IoError{ec.value(), "bind " + endpoint_text(at) + ": " + ec.message()});
  // With port 0 the system picks the port, so the real one is read back here.
  const auto bound = acceptor->local_endpoint(ec);
  if (!ec) bound_ = bound;
  listener_ = std::move(acceptor);
  co_return IoResult<void>{};
}

asio::awaitable<IoResult<void>> SmbServer::serve() {
  std::shared_ptr<asio::ip::tcp::acceptor> listener;
  std::optional<asio::ip::tcp::endpoint> at;
  {
    std::lock_guard lock(mu_);
    if (!listener_) co_return Err(IoError::other("serve called before bind"));
    if (serving_) co_return Err(IoError::other("the server is already serving"));
    // Never cleared, so a second serve is refused even after the first has returned.
    serving_ = true;
    // This copy keeps the acceptor alive while the loop uses it by reference.
    listener = listener_;
    at = bound_;
  }
  LogContext log = LogContext{}.with({field("listen", at ? endpoint_text(*at) : std::string("unknown"))});
  auto pool = co_await asio::this_coro::executor;
  // The loop runs on the listener's strand, where shutdown closes it.
  co_await asio::co_spawn(listener->get_executor(), accept_loop(*listener, state_, pool, log, options_.connection),
                          asio::use_awaitable);
  co_return IoResult<void>{};
}

void SmbServer::shutdown() {
  // Set before the notification, so a loop woken by it finds the flag already true.
  state_->shutting_down.store(true);
  state_->shutdown.notify();
  std::shared_ptr<asio::ip::tcp::acceptor> listener;
  {
    std::lock_guard lock(mu_);
    listener = listener_;
  }
  if (listener) {
    // The handler holds its own pointer, so the acceptor outlives the post.
    asio::post(listener->get_executor(), [listener] {
      std::error_code ec;
      listener->close(ec);
    });
  }
}

std::optional<asio::ip::tcp::endpoint> SmbServer::local_endpoint() const {
  std::lock_guard lock(mu_);
  return bound_;
}

}  // namespace pelk::smb
