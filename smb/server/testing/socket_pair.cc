/*
 * Connects through a temporary listener; the kernel completes the connect from its backlog, so one
 * thread can connect first and accept afterwards.
 */
#include "smb/server/testing/socket_pair.h"

namespace pelk::smb::testing {

SocketPair loopback_pair(asio::io_context& io) {
  using asio::ip::tcp;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  tcp::socket client(io);
  client.connect(acceptor.local_endpoint());
  tcp::socket server = acceptor.accept();
  return SocketPair{std::move(server), std::move(client)};
}

}  // namespace pelk::smb::testing
