// The accept loop of a server: takes connections on the bound listener until the server's stop
// signal, arms keepalive on each, refuses connections past the server's limit, and serves each
// on a strand of its own in a task it does not wait for. It closes the listener as it ends.
#pragma once

#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "smb/server/connection/serve_connection.h"
#include "smb/server/runtime/smb_log.h"

namespace pelk::smb {

// Runs in the "smb_server" span `log`; connections are served on strands of `pool`.
asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<ServerState> state,
                                  asio::any_io_executor pool, LogContext log, ConnectionConfig config);

}  // namespace pelk::smb
