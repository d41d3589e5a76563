/*
 * Runs a Python script as a child process and exchanges text lines with it over two pipes. The
 * constructor forks and keeps the parent's pipe ends, and the destructor kills and reaps the
 * child. Lines are taken out only by next_line(), and await_pending() and await_completed() each
 * use one up even when it does not match, so calls must follow the order in which the script
 * prints.
 */
#include "smb/adapter/service/testing/notify_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "smb/adapter/service/testing/notify_server.h"

namespace pelk::smb::adapter::testing {

NotifyPeer::NotifyPeer(uint16_t port, const std::string& share, const std::string& folder) {
  // A peer that ended must not end the test when it is armed again.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  // Everything the child needs is made before the fork: it runs only async-signal-safe calls.
  std::vector<std::string> args = {"/usr/bin/python3", NOTIFY_PEER_SCRIPT, std::to_string(port), share, folder,
                                   kNotifyUser, kNotifyPassword};
  std::vector<std::string> env = {"PYTHONDONTWRITEBYTECODE=1", "PATH=/usr/bin:/bin", "HOME=/tmp"};
  // These pointers lead into the strings of args and env, so neither vector may change before
  // execve.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // With the child's ends closed in the parent, a read reports end of file once the child is gone.
  to_ = in[1];
  from_ = out[0];
}

NotifyPeer::~NotifyPeer() {
  if (to_ >= 0) ::close(to_);
  // The check matters: after a failed fork pid_ is -1, and kill(-1) would signal every process it
  // may.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (from_ >= 0) ::close(from_);
}

std::optional<std::string> NotifyPeer::next_line(std::chrono::milliseconds bound) {
  // One deadline covers all rounds, so output arriving in pieces cannot extend the wait.
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // One read may bring several lines: the rest stays buffered for the next call.
    if (const size_t nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      transcript_ += line + "\n";
      return line;
    }
    if (from_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{from_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[512];
    const ssize_t n = ::read(from_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

bool NotifyPeer::await_pending() {
  auto line = next_line();
  return line && *line == "pending";
}

std::optional<uint32_t> NotifyPeer::await_completed(std::chrono::milliseconds bound) {
  auto line = next_line(bound);
  constexpr std::string_view kCompleted = "completed 0x";
  if (!line || !line->starts_with(kCompleted)) return std::nullopt;
  // For "completed 0x0000010c" the 12 characters of the prefix are skipped and the rest parses to
  // 0x10C, kStatusNotifyEnumDir.
  return static_cast<uint32_t>(std::strtoul(line->c_str() + kCompleted.size(), nullptr, 16));
}

bool NotifyPeer::said_something() {
  if (buffered_.find('\n') != std::string::npos) return true;
  pollfd p{from_, POLLIN, 0};
  return from_ >= 0 && ::poll(&p, 1, 0) > 0;
}

void NotifyPeer::arm() {
  static constexpr char kArm[] = "arm\n";
  if (to_ >= 0) (void)!::write(to_, kArm, sizeof kArm - 1);
}

}  // namespace pelk::smb::adapter::testing
