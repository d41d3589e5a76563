// ServedConnection: one connection served end to end over a loopback socket pair, on two runtime
// threads, with a frame runner the test sets; the test holds the peer's end. Clocks are a
// ManualTimerClock the test moves (the reader, the frame tasks and the writer all read it); the
// writer looks at a write in progress every 2 ms. The connection counts as logged on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>

#include "smb/server/connection/serve_connection.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"
#include "smb/server/testing/socket_pair.h"
#include "smb/server/testing/manual_timer_clock.h"

namespace pelk::smb::testing {

struct ServedConnection {
  ServedConnection();
  ~ServedConnection();

  // Serves the connection with `config` as it stands now.
  void serve();
  // A server that refuses a frame may close before all of it is sent, so a failed send is not the
  // test's failure; what the peer then reads is.
  void send(const Bytes& bytes);
  // The messages the peer receives until the server closes, or the first `most`.
  std::vector<Bytes> read_to_end(size_t most = SIZE_MAX);

  asio::io_context io;
  SocketPair sockets = loopback_pair(io);
  std::shared_ptr<ServerState> state;
  std::shared_ptr<Connection> conn;
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  ConnectionConfig config;
  // Set once serve_connection returned, with its result.
  std::atomic<bool> served{false};
  std::optional<IoError> result;

 private:
  std::vector<std::thread> threads_;
};

}  // namespace pelk::smb::testing
