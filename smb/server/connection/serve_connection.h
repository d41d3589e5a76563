// One accepted connection from accept to close: its record, its registration among the server's
// live connections, the writer task and the reader, in that order, and the clean-up that waits for
// every frame task and the writer before the connection is forgotten. A connection that has not
// logged on within its time is closed. Nothing is closed
// explicitly at a disconnect: the sessions, trees and opens go with the last holder of the record.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/io_error.h"
#include "smb/server/connection/reader.h"
#include "smb/server/connection/writer_task.h"
#include "smb/server/runtime/smb_log.h"

namespace pelk::smb {

// How long a connection may take to finish a SESSION_SETUP before it is closed.
inline constexpr std::chrono::seconds kTimeToLogOn{30};

struct ConnectionConfig {
  ReaderConfig reader;
  WriterConfig writer;
};

// Serves the connection on the socket's executor (a strand of `pool`, where frame tasks run);
// gives the reader's result.
asio::awaitable<std::optional<IoError>> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<ServerState> state,
                                                         std::shared_ptr<Connection> conn, asio::any_io_executor pool,
                                                         LogContext log, ConnectionConfig config);

// The task spawned per accepted connection, in the "conn" span: makes the connection record and
// serves it; a read error is logged once the connection is closed.
asio::awaitable<void> connection_loop(asio::ip::tcp::socket socket, std::shared_ptr<ServerState> state,
                                      asio::any_io_executor pool, LogContext log, ConnectionConfig config);

}  // namespace pelk::smb
