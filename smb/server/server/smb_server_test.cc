#include "smb/server/server/smb_server.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "smb/server/state/connection.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"
#include "testing/port_owner.h"

namespace pelk::smb {
namespace {

using pelk::testing::eventually;
using tcp = asio::ip::tcp;

struct Running {
  asio::io_context io;
  std::shared_ptr<SmbServer> server;
  std::atomic<bool> stopped{false};
  std::vector<std::thread> threads;

  explicit Running(asio::ip::address at = asio::ip::address_v4::loopback(), ServerOptions options = {}) {
    auto builder = SmbServer::builder();
    builder.listen(tcp::endpoint(at, 0));
    server = SmbServer::build(std::move(builder), std::move(options)).value();
    asio::co_spawn(
        io,
        [this]() -> asio::awaitable<void> {
          EXPECT_TRUE((co_await server->bind()).ok());
          EXPECT_TRUE((co_await server->serve()).ok());
          stopped = true;
        },
        asio::detached);
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    EXPECT_TRUE(eventually([&] { return server->local_endpoint().has_value(); }));
  }
  ~Running() {
    server->shutdown();
    eventually([&] { return stopped.load(); });
    io.stop();
    for (auto& t : threads) t.join();
  }
  tcp::socket connect() {
    tcp::socket s(io);
    s.connect(*server->local_endpoint());
    return s;
  }
  // Connects and waits until the server has registered the connection, so the server's order of
  // acceptance is the order of these calls.
  tcp::socket connect_registered() {
    const size_t before = server->state()->connections.size();
    tcp::socket s = connect();
    EXPECT_TRUE(eventually([&] { return server->state()->connections.size() > before; }));
    return s;
  }
  // The server's record of each live connection, oldest first.
  std::vector<std::shared_ptr<Connection>> live() { return server->state()->connections.live(); }
};

ServerOptions on_clock(std::shared_ptr<TimerClock> clock) {
  ServerOptions options;
  options.connection.reader.timers = std::move(clock);
  return options;
}

// Whether the server closed this connection (a read ends instead of waiting).
bool closed_by_server(tcp::socket& s) {
  uint8_t b;
  std::error_code ec;
  asio::read(s, asio::buffer(&b, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

// At the limit the oldest connection that has not logged on makes room for the new one; once
// every connection has logged on, the new one is closed instead. The time to log on is the
// server's clock, held still: however slowly the machine sets up the 64 connections, none is
// closed for not logging on in time.
TEST(SmbServer, AtTheLimitTheOldestConnectionNotLoggedOnMakesRoomAndOnesLoggedOnStay) {
  testing::LogCapture log;
  Running r(asio::ip::address_v4::loopback(), on_clock(testing::ManualTimerClock::make()));
  std::vector<tcp::socket> open;
  for (int i = 0; i < 64; ++i) open.push_back(r.connect_registered());
  // The first one has logged on: it is passed over.
  const std::vector<std::shared_ptr<Connection>> before = r.live();
  std::shared_ptr<Connection> first = before[0];
  first->logged_on.store(true);
  const std::shared_ptr<Connection> second = before[1], third = before[2];

  tcp::socket newer = r.connect();
  EXPECT_TRUE(closed_by_server(open[1]));
  tcp::socket newest = r.connect();
  EXPECT_TRUE(closed_by_server(open[2]));
  EXPECT_TRUE(log.await_count("connection limit reached; closing this connection, which has not logged on, for a newer one", 2));
  // The two displaced have left the table and the two newer ones are in it: a count of 64 alone
  // is also reached while one displaced still stands in for a newcomer not yet registered, which
  // then comes in after every connection is marked logged on and is displaced by the last one.
  ASSERT_TRUE(eventually([&] {
    const auto now = r.live();
    return now.size() == 64 && std::find(now.begin(), now.end(), second) == now.end() &&
           std::find(now.begin(), now.end(), third) == now.end();
  }));
  ASSERT_TRUE(eventually([&] { return r.server->state()->live_connections.current() == 64; }));
  EXPECT_TRUE(second->displaced.load());
  EXPECT_TRUE(third->displaced.load());
  EXPECT_FALSE(first->displaced.load());

  for (auto& c : r.live()) c->logged_on.store(true);
  tcp::socket refused = r.connect();
  EXPECT_TRUE(closed_by_server(refused));
  // The server may close the socket before its line is written: the line is awaited, then counted.
  EXPECT_TRUE(log.await_count("WARN connection limit reached; closing the new connection", 1));
  EXPECT_EQ(log.count("WARN connection limit reached; closing the new connection"), 1u);
  EXPECT_EQ(r.server->state()->connections.size(), 64u);
}

// A connection that has not logged on within its time is closed; one that has is left alone. The
// time is the server's clock, moved by hand.
TEST(SmbServer, AConnectionThatDoesNotLogOnInTimeIsClosed) {
  testing::LogCapture log;
  auto clock = testing::ManualTimerClock::make();
  Running r(asio::ip::address_v4::loopback(), on_clock(clock));
  tcp::socket idle = r.connect_registered();
  tcp::socket logged = r.connect_registered();
  std::shared_ptr<Connection> logged_on = r.live()[1];
  logged_on->logged_on.store(true);
  ASSERT_TRUE(clock->await_alarm(kTimeToLogOn));
  clock->advance(kTimeToLogOn - std::chrono::nanoseconds(1));
  EXPECT_EQ(log.count("did not log on in time"), 0u);
  clock->advance(std::chrono::nanoseconds(1));
  EXPECT_TRUE(closed_by_server(idle));
  EXPECT_TRUE(log.await_count("INFO closing a connection that did not log on in time", 1));
  ASSERT_TRUE(eventually([&] { return r.server->state()->connections.size() == 1; }));
  EXPECT_EQ(r.live()[0], logged_on);
}

// Every accepted socket sends at once (Nagle off): a held notification's completion is one small
// frame the client is waiting for.
TEST(SmbServer, AcceptedSocketsHaveNagleOff) {
  Running r;
  tcp::socket s = r.connect_registered();
  const auto ours = s.local_endpoint();
  // The server's end is a descriptor of this process: the one whose peer is this socket.
  std::optional<int> nodelay;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int n = std::stoi(fd.path().filename().string());
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(n, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    if (ntohs(peer.sin_port) != ours.port()) continue;
    int value = 0;
    socklen_t vlen = sizeof value;
    if (::getsockopt(n, IPPROTO_TCP, TCP_NODELAY, &value, &vlen) == 0) nodelay = value;
  }
  ASSERT_TRUE(nodelay.has_value());
  EXPECT_NE(*nodelay, 0);
}

// Whether this process holds a listening TCP socket bound to `at` (IPv4).
bool listening_here(const tcp::endpoint& at) {
  const auto bytes = at.address().to_v4().to_bytes();
  in_addr_t address = 0;
  std::memcpy(&address, bytes.data(), sizeof address);
  return pelk::testing::listens_at(::getpid(), address, at.port());
}

TEST(SmbServer, ShutdownStopsTheAcceptLoopAndClosesTheListener) {
  testing::LogCapture log;
  Running r(asio::ip::make_address("127.77.0.1"));
  const auto at = *r.server->local_endpoint();
  ASSERT_TRUE(listening_here(at));
  r.server->shutdown();
  ASSERT_TRUE(eventually([&] { return r.stopped.load(); }));
  EXPECT_EQ(log.count("INFO shutdown requested; stopping accept loop"), 1u);
  EXPECT_EQ(log.count("INFO server stopped"), 1u);
  EXPECT_FALSE(listening_here(at));
}

TEST(SmbServer, AConnectionOpenAtShutdownDropsAtItsNextFrame) {
  testing::LogCapture log;
  Running r;
  tcp::socket s = r.connect();
  ASSERT_TRUE(eventually([&] { return r.server->state()->connections.size() == 1; }));
  r.server->shutdown();
  ASSERT_TRUE(eventually([&] { return r.stopped.load(); }));
  const uint8_t echo_frame[4] = {0, 0, 0, 0};
  asio::write(s, asio::buffer(echo_frame));
  EXPECT_TRUE(closed_by_server(s));
  EXPECT_TRUE(log.await_count("server shutting down; dropping connection", 1));
}

}  // namespace
}  // namespace pelk::smb
