#include "platform/desktop/process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "platform/unicode.h"

extern char** environ;

namespace pelk::desktop {

namespace process_detail {

std::optional<Started> start(const std::string& path, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& working_directory, std::string& failure) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    failure = std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  if (working_directory) posix_spawn_file_actions_addchdir_np(&actions, working_directory->c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    failure = std::strerror(rc);
    return std::nullopt;
  }
  return Started{pid, fds[0]};
}

int32_t statusCode(int wait_status) {
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return -1;
}

std::string errorText(const std::string& bytes) {
  return std::string(platform::trim_white_space(platform::lossy_utf8(bytes)));
}

ProcessOutcome finish(const Started& started) {
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(started.error_pipe, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(started.error_pipe);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0) {
    if (errno != EINTR) return ProcessOutcome{-1, std::strerror(errno)};
  }
  return ProcessOutcome{statusCode(status), errorText(bytes)};
}

}  // namespace process_detail

ProcessOutcome runProcess(const std::string& path, const std::vector<std::string>& arguments) {
  std::string failure;
  auto started = process_detail::start(path, arguments, std::nullopt, failure);
  if (!started) return ProcessOutcome{-1, failure};
  return process_detail::finish(*started);
}

}  // namespace pelk::desktop
