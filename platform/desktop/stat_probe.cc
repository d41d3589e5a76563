/*
 * Times a child process from just before its spawn until it has been reaped, so the result
 * includes the cost of starting the program as well as the lookup.
 */
#include "platform/desktop/stat_probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace pelk::desktop {

std::variant<int64_t, std::string> statProbeWith(const std::string& program, const std::string& path,
                                                 const platform::NanosClock& clock) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The "--" keeps a path with a leading dash from being read as an option.
  std::string c = "-c", fmt = "%Y", end = "--";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), c.data(), fmt.data(), end.data(),
                             const_cast<char*>(path.c_str()), nullptr};
  int64_t began = clock();
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return std::string(std::strerror(rc));
  int status = 0;
  // A signal may interrupt the wait; trying again keeps the time from being taken before the child
  // has ended.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int64_t elapsed = clock() - began;
  return elapsed < 0 ? int64_t{0} : elapsed / 1000;
}

std::variant<int64_t, std::string> statProbe(const std::string& path) {
  return statProbeWith("/usr/bin/stat", path, platform::monotonic_nanos);
}

}  // namespace pelk::desktop
