/*
 * Runs serve_connection on background threads while the test plays the peer with blocking calls on
 * the client socket. The constructor fills in config, which a test may still change until it calls
 * serve. The outcome lands in result, announced by served, and the destructor ends the threads.
 */
#include "smb/server/testing/served_connection.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

namespace pelk::smb::testing {

using tcp = asio::ip::tcp;

ServedConnection::ServedConnection()
    : state(ServerState::make(ServerConfig{"TEST", {}, {}, 1 << 20, 1 << 20}, {}, {})),
      conn(Connection::make({}, 1 << 20, 1 << 20)) {
  // Tests hand it frames of sessions they put in place themselves: it stands for a connection that
  // has logged on, so their waits on its clock past the logon deadline do not close it.
  conn->logged_on.store(true);
  config.reader.interim_bytes = [](Connection&, const Smb2Header&, uint64_t) -> asio::awaitable<Bytes> {
    co_return Bytes{};
  };
  config.reader.timers = clock;
  config.writer.clock = clock->reader();
  config.writer.check_every = std::chrono::milliseconds(2);
}

ServedConnection::~ServedConnection() {
  std::error_code ec;
  sockets.client.close(ec);
  // Stopping comes before the joins: io.run could otherwise keep a thread while work is pending,
  // and the threads use this object's members.
  io.stop();
  for (auto& t : threads_) t.join();
}

void ServedConnection::serve() {
  auto strand = asio::make_strand(io);
  tcp::socket server(strand);
  // The native socket moves to one bound to the strand, so its handlers do not run at once on both
  // threads. The pair's server end is empty afterwards, so serve is for one call.
  server.assign(tcp::v4(), sockets.server.release());
  asio::co_spawn(
      strand,
      [this, s = std::move(server)]() mutable -> asio::awaitable<void> {
        result = co_await serve_connection(std::move(s), state, conn, io.get_executor(), LogContext{}, config);
        // Set after result, so a thread that sees true can read result.
        served = true;
      },
      asio::detached);
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io.run(); });
}

void ServedConnection::send(const Bytes& bytes) {
  std::error_code ec;
  asio::write(sockets.client, asio::buffer(bytes), ec);
}

std::vector<Bytes> ServedConnection::read_to_end(size_t most) {
  std::vector<Bytes> out;
  while (out.size() < most) {
    uint8_t head[4];
    std::error_code ec;
    asio::read(sockets.client, asio::buffer(head), ec);
    if (ec) return out;
    // The length is 24 bits, big-endian: 00 01 02 03 announces 66051 bytes. A message cut short by
    // the close is dropped.
    Bytes body(size_t(head[1]) << 16 | size_t(head[2]) << 8 | head[3]);
    asio::read(sockets.client, asio::buffer(body), ec);
    if (ec) return out;
    out.push_back(std::move(body));
  }
  return out;
}

}  // namespace pelk::smb::testing
