#include "tools/campaign/driver_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace pelk::campaign {

std::unique_ptr<DriverChild> DriverChild::start(const std::vector<std::string>& argv, const std::string& err_path,
                                                const std::string& out_log, OnLine on_line) {
  if (argv.empty()) return nullptr;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return nullptr;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> a;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return nullptr;
  }
  return std::unique_ptr<DriverChild>(new DriverChild(pid, in[1], out[0], out_log, std::move(on_line)));
}

DriverChild::DriverChild(pid_t pid, int in, int out, std::string out_log, OnLine on_line)
    : pid_(pid), in_(in), out_(out), on_line_(std::move(on_line)) {
  reader_ = std::thread([this, log = std::move(out_log)] { read_lines(log); });
}

DriverChild::~DriverChild() { kill(); }

void DriverChild::read_lines(std::string out_log) {
  FILE* log = std::fopen(out_log.c_str(), "a");
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (log) std::fwrite(buf, 1, static_cast<size_t>(n), log);
    pending.append(buf, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      on_line_(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  // A partial last line was cut off by the kill: it was never said.
  if (log) {
    if (!pending.empty()) std::fputs(" [cut off]\n", log);
    std::fclose(log);
  }
}

bool DriverChild::tell(std::string_view command) {
  if (pid_ <= 0) return false;
  std::string line(command);
  line += '\n';
  return ::write(in_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

void DriverChild::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  reader_.join();
  ::close(in_);
  ::close(out_);
}

}  // namespace pelk::campaign
