#include "testing/loopback_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "testing/loopback_listener.h"

namespace pelk::testing {
namespace {

// What another test process finds when it walks onto a port this one holds.
bool locked_elsewhere(int port) {
  const int fd = ::open(port_lock_path(port).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return refused;
}

// Listens on the port unless a test process holds it. The port's lock is taken while the listener
// is made, so no process can pick the port between the look and the listen; once it listens,
// another's pick passes it over for the listening.
int listen_unless_held(int port) {
  const int lock = ::open(port_lock_path(port).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return -1;
  const int fd = ::flock(lock, LOCK_EX | LOCK_NB) == 0 ? listen_on_loopback_port(port) : -1;
  ::close(lock);
  return fd;
}

// A service given the port binds it a while later; meanwhile neither the kernel (for anyone's
// connection or port-0 bind) nor another test process may be given it, nor this one again.
TEST(FreeLoopbackPort, GivesPortsTheKernelNeverHandsOutHeldAgainstOtherTestsAndNeverTwice) {
  if (!ports_below_the_ephemeral_range()) GTEST_SKIP() << "this machine's ephemeral range leaves no room below it";
  const int low = first_ephemeral_port();
  std::set<int> given;
  for (int i = 0; i < 20; ++i) {
    const int port = free_loopback_port();
    ASSERT_GE(port, 20000);
    EXPECT_LT(port, low);
    EXPECT_TRUE(given.insert(port).second) << port << " given twice";
    EXPECT_TRUE(locked_elsewhere(port)) << port;
  }
  const int server = listen_on_loopback_port(*given.begin());
  EXPECT_GE(server, 0) << "the port given is the server's to bind";
  if (server >= 0) ::close(server);
}

// A port something already listens on is passed over even when no test holds its lock. A block
// of listened ports is met by roughly one walk in thirteen, so three hundred walks meet it.
TEST(FreeLoopbackPort, PassesOverAPortAServerListensOn) {
  if (!ports_below_the_ephemeral_range()) GTEST_SKIP() << "this machine's ephemeral range leaves no room below it";
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  std::set<int> listened;
  std::vector<int> servers;
  for (int port = 20000; port < first_ephemeral_port() && servers.size() < 1000; ++port) {
    const int fd = listen_unless_held(port);
    if (fd < 0) continue;
    servers.push_back(fd);
    listened.insert(port);
  }
  ASSERT_EQ(servers.size(), 1000u);
  for (int i = 0; i < 300; ++i) {
    const int port = free_loopback_port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(listened.count(port), 0u) << port << " is listened on";
  }
  for (int fd : servers) ::close(fd);
}

}  // namespace
}  // namespace pelk::testing
