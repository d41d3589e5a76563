/*
 * Arms keepalive on the server end of a loopback TCP pair and reads each option back from the
 * kernel, then arms a descriptor that is no socket to see which call's error comes back.
 */
#include "smb/server/connection/keepalive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "smb/server/testing/socket_pair.h"

namespace pelk::smb {
namespace {

int option(int fd, int level, int name) {
  // No test expects -1, so a failed getsockopt cannot pass for a match.
  int v = -1;
  socklen_t n = sizeof v;
  EXPECT_EQ(getsockopt(fd, level, name, &v, &n), 0);
  return v;
}

TEST(Keepalive, ReadsBackWhatWasArmed) {
  asio::io_context io;
  auto pair = testing::loopback_pair(io);
  const int fd = pair.server.native_handle();
  ASSERT_TRUE(keepalive::arm(fd).ok());
  EXPECT_EQ(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 15);
  EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPCNT), 4);
}

TEST(Keepalive, AnswersTheFirstFailingCall) {
  // This opens but is no socket, so already the first setsockopt fails.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  auto r = keepalive::arm(fd);
  ::close(fd);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ENOTSOCK);
  EXPECT_NE(r.error().text.find("SO_KEEPALIVE"), std::string::npos) << r.error().text;
}

}  // namespace
}  // namespace pelk::smb
