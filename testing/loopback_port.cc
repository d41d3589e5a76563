#include "testing/loopback_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "testing/loopback_listener.h"

namespace pelk::testing {
namespace {

constexpr int kFirstPort = 20000;
constexpr int kLeastRoom = 1000;
constexpr const char* kLockFolder = "/tmp/pelk-test-ports";

// As the servers under test bind, so a port in TIME_WAIT counts as free.
bool bindable(int port) {
  const int fd = listen_on_loopback_port(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int kernel_pick() {
  LoopbackListener l = listen_on_loopback(1);
  if (l.fd < 0) return -1;
  ::close(l.fd);
  return l.port;
}

}  // namespace

int first_ephemeral_port() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  return in >> low ? low : 0;
}

bool ports_below_the_ephemeral_range() { return first_ephemeral_port() - kFirstPort >= kLeastRoom; }

std::string port_lock_path(int port) { return std::string(kLockFolder) + "/" + std::to_string(port); }

int free_loopback_port() {
  static std::mutex mu;
  static std::vector<int> held;  // lock descriptors, open until the process exits
  if (!ports_below_the_ephemeral_range()) return kernel_pick();
  const int end = first_ephemeral_port();
  std::lock_guard lock(mu);
  ::mkdir(kLockFolder, 01777);
  ::chmod(kLockFolder, 01777);
  const int span = end - kFirstPort;
  // Processes started together begin their walks apart, so they rarely meet on one lock.
  const auto seed = static_cast<uint64_t>(platform::monotonic_nanos()) ^ (static_cast<uint64_t>(::getpid()) << 20);
  const int start = static_cast<int>(seed % static_cast<uint64_t>(span));
  for (int i = 0; i < span; ++i) {
    const int port = kFirstPort + (start + i) % span;
    const std::string path = port_lock_path(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // flock belongs to the open file, so this process's own earlier ports refuse it too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !bindable(port)) {
      ::close(fd);
      continue;
    }
    held.push_back(fd);
    return port;
  }
  return -1;
}

}  // namespace pelk::testing
