// The accept loop of a server: takes connections on the bound listener until the server's stop
// signal, arms keepalive and TCP_NODELAY on each, and serves each on a strand of its own in a task
// it does not wait for. Past the server's connection limit the oldest connection that has not
// logged on is closed for the new one; when every one has, the new one is closed. When the
// process runs out of descriptors, pending connections are closed through the process's spare
// descriptor and accepting pauses (on the connection config's timer clock). It closes the listener
// as it ends.
#pragma once

#include <chrono>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "smb/server/connection/serve_connection.h"
#include "smb/server/runtime/smb_log.h"

namespace pelk::smb {

// How long accepting pauses when the process has no descriptor left for a new connection.
inline constexpr std::chrono::milliseconds kOutOfDescriptorsPause{100};

// Runs in the "smb_server" span `log`; connections are served on strands of `pool`.
asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<ServerState> state,
                                  asio::any_io_executor pool, LogContext log, ConnectionConfig config);

}  // namespace pelk::smb
