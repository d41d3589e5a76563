#include "smb/server/connection/accept_loop.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/connection/keepalive.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

// Holds the connection's place among the server's live connections until it is served.
asio::awaitable<void> serve_counted(BoundedCount::Permit permit, asio::ip::tcp::socket socket,
                                    std::shared_ptr<ServerState> state, asio::any_io_executor pool, LogContext log,
                                    ConnectionConfig config) {
  BoundedCount::Permit held = std::move(permit);
  co_await connection_loop(std::move(socket), std::move(state), std::move(pool), std::move(log), std::move(config));
}

std::string peer_of(const asio::ip::tcp::socket& s) {
  std::error_code ec;
  auto ep = s.remote_endpoint(ec);
  if (ec) return "unknown";
  return ep.address().to_string() + ":" + std::to_string(ep.port());
}

}  // namespace

asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<ServerState> state,
                                  asio::any_io_executor pool, LogContext log, ConnectionConfig config) {
  using namespace asio::experimental::awaitable_operators;
  log_info(log, "server starting");
  while (true) {
    std::error_code ec;
    auto got = co_await (state->shutdown.wait() ||
                         acceptor.async_accept(asio::make_strand(pool), asio::redirect_error(asio::use_awaitable, ec)));
    if (got.index() == 0) {
      log_info(log, "shutdown requested; stopping accept loop");
      break;
    }
    if (ec) {
      log_error(log, "accept failed", {field("error", ec.message())});
      if (state->shutting_down.load()) break;
      continue;
    }
    asio::ip::tcp::socket socket = std::move(std::get<1>(got));
    if (state->shutting_down.load()) {
      socket.close(ec);
      break;
    }
    const std::string peer = peer_of(socket);
    std::optional<BoundedCount::Permit> permit = state->live_connections.try_acquire();
    if (!permit) {
      log_warn(log, "connection limit reached; closing the new connection",
               {field("peer", peer), field("limit", state->live_connections.limit())});
      socket.close(ec);
      continue;
    }
    if (auto armed = keepalive::arm(socket.native_handle()); !armed) {
      log_warn(log, "could not arm TCP keepalive; a peer that vanishes will linger on this connection",
               {field("error", armed.error().text)});
    }
    auto ex = socket.get_executor();
    asio::co_spawn(ex,
                   serve_counted(std::move(*permit), std::move(socket), state, pool, log.with({field("peer", peer)}),
                                 config),
                   asio::detached);
  }
  // Closed here, on the listener's strand, before the loop ends: once the server says it stopped,
  // its port takes no connection and may be bound again. The close shutdown posts may come later.
  std::error_code ignored;
  acceptor.close(ignored);
  log_info(log, "server stopped");
}

}  // namespace pelk::smb
