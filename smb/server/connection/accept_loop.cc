#include "smb/server/connection/accept_loop.h"

#include <unistd.h>

#include <cerrno>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/spare_descriptor.h"
#include "smb/server/connection/keepalive.h"
#include "smb/server/state/connection.h"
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

class AcceptLoop {
 public:
  AcceptLoop(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<ServerState> state, asio::any_io_executor pool,
             LogContext log, ConnectionConfig config)
      : acceptor_(acceptor), state_(std::move(state)), pool_(std::move(pool)), log_(std::move(log)),
        config_(std::move(config)) {}

  asio::awaitable<void> run() {
    using namespace asio::experimental::awaitable_operators;
    log_info(log_, "server starting");
    // Connections are taken through the process's spare descriptor, after a wait that holds none:
    // an accept of asio's own would take a descriptor the spare had lost and needs back.
    platform::SpareDescriptor::process().refill();  // taken now, while descriptors are free
    std::error_code ec;
    acceptor_.non_blocking(true, ec);
    if (ec) log_error(log_, "accept failed", {field("error", ec.message())});
    while (true) {
      ec.clear();
      auto got = co_await (state_->shutdown.wait() ||
                           acceptor_.async_wait(asio::ip::tcp::acceptor::wait_read,
                                                asio::redirect_error(asio::use_awaitable, ec)));
      if (got.index() == 0) {
        log_info(log_, "shutdown requested; stopping accept loop");
        break;
      }
      if (!ec) {
        const int conn = platform::SpareDescriptor::process().accept(acceptor_.native_handle());
        if (conn >= 0) {
          if (!admit_descriptor(conn)) break;
          continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
        ec = std::error_code(errno, std::system_category());
      }
      if (state_->shutting_down.load()) break;
      if (platform::short_of_descriptors(ec.value())) {
        if (!co_await out_of_descriptors(ec)) break;
      } else {
        log_error(log_, "accept failed", {field("error", ec.message())});
      }
    }
    // Closed here, on the listener's strand, before the loop ends: once the server says it stopped,
    // its port takes no connection and may be bound again. The close shutdown posts may come later.
    std::error_code ignored;
    acceptor_.close(ignored);
    log_info(log_, "server stopped");
  }

 private:
  // The same for a connection's bare descriptor, which it owns.
  bool admit_descriptor(int conn) {
    std::error_code assigned;
    asio::ip::tcp::socket socket(asio::make_strand(pool_));
    socket.assign(acceptor_.local_endpoint(assigned).protocol(), conn, assigned);
    if (assigned) {
      ::close(conn);
      return !state_->shutting_down.load();
    }
    return admit(std::move(socket));
  }

  // Serves an accepted connection, or closes it; false when the server is shutting down.
  bool admit(asio::ip::tcp::socket socket) {
    std::error_code ec;
    if (state_->shutting_down.load()) {
      socket.close(ec);
      return false;
    }
    if (short_of_descriptors_) {
      log_info(log_, "descriptors are free again; accepting as usual");
      short_of_descriptors_ = false;
    }
    const std::string peer = peer_of(socket);
    std::optional<BoundedCount::Permit> permit = state_->live_connections.try_acquire();
    if (!permit) permit = displace_for(peer);
    if (!permit) {
      log_warn(log_, "connection limit reached; closing the new connection",
               {field("peer", peer), field("limit", state_->live_connections.limit())});
      socket.close(ec);
      return true;
    }
    if (auto armed = keepalive::arm(socket.native_handle()); !armed) {
      log_warn(log_, "could not arm TCP keepalive; a peer that vanishes will linger on this connection",
               {field("error", armed.error().text)});
    }
    // Answers go out as they are written: a held notification's completion is one small frame the
    // client waits on, which Nagle's algorithm would hold back for the client's delayed ACK.
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    if (ec) log_warn(log_, "could not set TCP_NODELAY; small answers may wait for the peer's ACK", {field("error", ec.message())});
    auto ex = socket.get_executor();
    asio::co_spawn(ex,
                   serve_counted(std::move(*permit), std::move(socket), state_, pool_, log_.with({field("peer", peer)}),
                                 config_),
                   asio::detached);
    return true;
  }

  // At the limit, the oldest connection that has not logged on makes room: it is closed, and the
  // new one takes its place while it goes. Connections that logged on are never displaced.
  std::optional<BoundedCount::Permit> displace_for(const std::string& peer) {
    std::shared_ptr<Connection> oldest = state_->connections.displace_oldest_not_logged_on();
    if (!oldest) return std::nullopt;
    log_info(oldest->log, "connection limit reached; closing this connection, which has not logged on, for a newer one",
             {field("newer", peer)});
    if (const auto* hang_up = oldest->hang_up.get()) (*hang_up)();
    return state_->live_connections.acquire_over_limit();
  }

  // The process has no descriptor for the pending connection: it is taken off the backlog through
  // the spare and closed, with every other one pending, and accepting pauses, so the loop neither
  // spins on a failing accept nor leaves peers waiting in the backlog. One line an episode. False
  // when the server is shutting down.
  asio::awaitable<bool> out_of_descriptors(const std::error_code& ec) {
    using namespace asio::experimental::awaitable_operators;
    if (!short_of_descriptors_) {
      log_error(log_, "accept failed: no descriptor is left for a new connection; pending connections are closed at "
                      "once and accepting pauses 100 ms at a time until some are freed",
                {field("error", ec.message())});
      short_of_descriptors_ = true;
    }
    const int freed = platform::SpareDescriptor::process().shed_pending(acceptor_.native_handle());
    if (freed >= 0) co_return admit_descriptor(freed);
    const int64_t until = config_.reader.timers->now() + std::chrono::nanoseconds(kOutOfDescriptorsPause).count();
    auto woke = co_await (state_->shutdown.wait() || wait_until(*config_.reader.timers, until));
    co_return woke.index() != 0 && !state_->shutting_down.load();
  }

  asio::ip::tcp::acceptor& acceptor_;
  std::shared_ptr<ServerState> state_;
  asio::any_io_executor pool_;
  LogContext log_;
  ConnectionConfig config_;
  bool short_of_descriptors_ = false;
};

}  // namespace

asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<ServerState> state,
                                  asio::any_io_executor pool, LogContext log, ConnectionConfig config) {
  AcceptLoop loop(acceptor, std::move(state), std::move(pool), std::move(log), std::move(config));
  co_await loop.run();
}

}  // namespace pelk::smb
