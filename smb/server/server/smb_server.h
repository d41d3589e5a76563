// SmbServer: a built server. bind takes the listener, serve runs the accept loop on the caller's
// runtime until shutdown, and the configuration handle adds shares while it runs. The server owns
// no threads: every task runs on the executor serve was awaited on.
// Thread-safety: any threads; shutdown may be called while serve runs.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/io_error.h"
#include "platform/result.h"
#include "smb/server/connection/serve_connection.h"
#include "smb/server/state/build_error.h"
#include "smb/server/state/config_handle.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/smb_server_builder.h"

namespace pelk::smb {

// What the server runs each connection with: the frame runner and interim builder (the
// dispatcher's unless a test gives others) and the clocks and limits of the reader and writer.
struct ServerOptions {
  ConnectionConfig connection = default_connection_config();
  static ConnectionConfig default_connection_config();
};

class SmbServer {
 public:
  static SmbServerBuilder builder() { return SmbServerBuilder{}; }
  // The builder's checks, then the server over the state it makes.
  static Result<std::shared_ptr<SmbServer>, BuildError> build(SmbServerBuilder builder, ServerOptions options = {});
  static std::shared_ptr<SmbServer> from_state(std::shared_ptr<ServerState> state, ServerOptions options = {});

  SmbServer(std::shared_ptr<ServerState> state, ServerOptions options)
      : state_(std::move(state)), options_(std::move(options)) {}

  // Binds the listener on the configured address unless one is bound already.
  asio::awaitable<IoResult<void>> bind();
  // The same on `at` instead: a caller that picks its port among several tries them one by one.
  // A failed bind leaves nothing bound, so another address can be tried after it.
  asio::awaitable<IoResult<void>> bind_at(asio::ip::tcp::endpoint at);
  // Runs the accept loop on the bound listener until shutdown.
  asio::awaitable<IoResult<void>> serve();
  // Sets the shutting-down flag, wakes the accept loop and closes the listener. Connections
  // already served drop at their next frame.
  void shutdown();

  // Where the listener is bound, once it is.
  std::optional<asio::ip::tcp::endpoint> local_endpoint() const;
  ConfigHandle config() const { return ConfigHandle(state_); }
  const std::shared_ptr<ServerState>& state() const { return state_; }

 private:
  std::shared_ptr<ServerState> state_;
  ServerOptions options_;
  mutable std::mutex mu_;
  std::shared_ptr<asio::ip::tcp::acceptor> listener_;
  // Where the listener was bound, read once at bind: the listener itself is touched only on its
  // strand, where shutdown closes it.
  std::optional<asio::ip::tcp::endpoint> bound_;
  bool serving_ = false;
};

}  // namespace pelk::smb
