// A connected pair of TCP sockets on 127.0.0.1 (port picked by the kernel), made synchronously on
// the given runtime before it runs: the server's end and the client's end.
#pragma once

#include <utility>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace pelk::smb::testing {

struct SocketPair {
  asio::ip::tcp::socket server;
  asio::ip::tcp::socket client;
};

SocketPair loopback_pair(asio::io_context& io);

}  // namespace pelk::smb::testing
