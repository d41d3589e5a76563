#include "testing/moto.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "testing/loopback_port.h"
#include "testing/port_owner.h"

extern char** environ;

namespace pelk::testing {

int http_status(int port, const std::string& method, const std::string& path, int timeout_ms) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
    ::close(s);
    return -1;
  }
  char buf[256];
  ssize_t n = ::recv(s, buf, sizeof buf - 1, 0);
  ::close(s);
  if (n < 12) return -1;
  buf[n] = 0;
  if (std::strncmp(buf, "HTTP/1.", 7) != 0) return -1;
  return std::atoi(buf + 9);
}

namespace {

// Waits out the start of a server at `port` until `deadline`. Taken: its process exited (then
// reaped, and `pid` cleared), or another process's server answers there (ours exits once its
// bind fails).
enum class Started { Serving, Taken, Late };

Started await_start(pid_t& pid, int port, int64_t deadline) {
  while (platform::monotonic_nanos() < deadline) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      pid = -1;
      return Started::Taken;
    }
    if (http_status(port, "GET", "/", 1000) > 0) {
      const bool ours = listens_at(pid, htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
      return ours ? Started::Serving : Started::Taken;
    }
    ::usleep(50000);
  }
  return Started::Late;
}

}  // namespace

std::unique_ptr<MotoServer> MotoServer::launch(int port, int64_t deadline, std::string* why) {
  std::unique_ptr<MotoServer> server(new MotoServer());
  server->port_ = port;
  server->log_path_ = "/tmp/pelk-moto-" + std::to_string(::getpid()) + "-" + std::to_string(port) + ".log";
  const std::string port_text = std::to_string(port);
  const char* argv[] = {"moto_server", "-H", "127.0.0.1", "-p", port_text.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, server->log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so stopping it takes any workers it started along.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "moto_server", &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (why) *why = std::string("could not start moto_server: ") + std::strerror(rc);
    return nullptr;
  }
  server->pid_ = pid;
  switch (await_start(server->pid_, port, deadline)) {
    case Started::Serving:
      return server;
    case Started::Taken:
      if (why) *why = "port " + port_text + " is another's: moto_server could not serve on it";
      return nullptr;  // the destructor stops ours if it still runs
    case Started::Late:
      break;
  }
  if (why) {
    *why = "moto_server did not answer on port " + port_text + " within " + std::to_string(kStartBoundSeconds) +
           " s (log " + server->log_path_ + ")";
  }
  return nullptr;
}

std::unique_ptr<MotoServer> MotoServer::start_on(int port, std::string* why) {
  return launch(port, platform::monotonic_nanos() + kStartBoundSeconds * 1'000'000'000LL, why);
}

std::unique_ptr<MotoServer> MotoServer::start(std::string* why) {
  // A loaded machine can take a long while to start the Python server; the wait ends as soon as
  // it answers, and one bound covers every attempt so a test's own timeout stays above it. A port
  // free a moment ago can be taken before the server binds it: then another is tried.
  const int64_t deadline = platform::monotonic_nanos() + kStartBoundSeconds * 1'000'000'000LL;
  std::string last = "moto_server did not start within " + std::to_string(kStartBoundSeconds) + " s";
  for (int attempt = 0; attempt < 3 && platform::monotonic_nanos() < deadline; ++attempt) {
    const int port = free_loopback_port();
    if (port <= 0) continue;
    if (auto server = launch(port, deadline, &last)) return server;
  }
  if (why) *why = last;
  return nullptr;
}

MotoServer::~MotoServer() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    int64_t deadline = platform::monotonic_nanos() + 3'000'000'000LL;
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) != pid_) {
      if (platform::monotonic_nanos() > deadline) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        break;
      }
      ::usleep(20000);
    }
  }
  if (!log_path_.empty()) ::unlink(log_path_.c_str());
}

std::string MotoServer::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool MotoServer::create_bucket(const std::string& name, std::string* why) const {
  int status = http_status(port_, "PUT", "/" + name);
  if (status == 200) return true;
  if (why) *why = "creating bucket " + name + " answered HTTP " + std::to_string(status);
  return false;
}

}  // namespace pelk::testing
