#include "smb/server/server/smb_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "smb/server/testing/log_capture.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using pelk::testing::eventually;
using tcp = asio::ip::tcp;

struct Running {
  asio::io_context io;
  std::shared_ptr<SmbServer> server;
  std::atomic<bool> stopped{false};
  std::vector<std::thread> threads;

  explicit Running(asio::ip::address at = asio::ip::address_v4::loopback()) {
    auto builder = SmbServer::builder();
    builder.listen(tcp::endpoint(at, 0));
    server = SmbServer::build(std::move(builder)).value();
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
};

// Whether the server closed this connection (a read ends instead of waiting).
bool closed_by_server(tcp::socket& s) {
  uint8_t b;
  std::error_code ec;
  asio::read(s, asio::buffer(&b, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

TEST(SmbServer, ClosesThe65thConnectionAtAccept) {
  testing::LogCapture log;
  Running r;
  std::vector<tcp::socket> open;
  for (int i = 0; i < 64; ++i) open.push_back(r.connect());
  ASSERT_TRUE(eventually([&] { return r.server->state()->connections.size() == 64; }));
  tcp::socket extra = r.connect();
  EXPECT_TRUE(closed_by_server(extra));
  EXPECT_EQ(log.count("WARN connection limit reached; closing the new connection"), 1u);
  // A place freed is taken again.
  open.pop_back();
  ASSERT_TRUE(eventually([&] { return r.server->state()->live_connections.current() == 63; }));
  tcp::socket again = r.connect();
  ASSERT_TRUE(eventually([&] { return r.server->state()->connections.size() == 64; }));
  EXPECT_EQ(log.count("connection limit reached"), 1u);
}

// Whether this process holds a listening TCP socket bound to `at` (IPv4), as the kernel's socket
// table says. Asked of the kernel rather than by connecting: once a listener is closed its port is
// free, and another program's listener on every address could be given it and answer a connect.
bool listening_here(const tcp::endpoint& at) {
  char local[32];
  uint32_t raw = 0;  // the table prints the address's bytes as this machine reads a 32-bit word
  const auto bytes = at.address().to_v4().to_bytes();
  std::memcpy(&raw, bytes.data(), sizeof raw);
  std::snprintf(local, sizeof local, "%08X:%04X", raw, static_cast<unsigned>(at.port()));
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (address == local && state == "0A") inodes.insert("socket:[" + inode + "]");
  }
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(fd.path(), ec);
    if (!ec && inodes.count(target.string())) return true;
  }
  return false;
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
