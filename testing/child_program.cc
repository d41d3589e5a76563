/*
 * Runs child processes in two ways: shell commands through popen, with their output collected, and
 * programs through posix_spawn with explicit argument and environment lists. spawn_program returns
 * at once and leaves the caller to reap the pid, while run_program and run_disabled_case block in
 * wait_for until the child ends.
 */
#include "testing/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace pelk::testing {

CommandRun run_command(const std::string& command) {
  CommandRun run;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
  const int status = ::pclose(p);
  // A shell ended by a signal gives -1 here, not 128 plus the signal as in wait_for.
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

namespace {

// `argv` started with exactly `env`, its streams and folder as `actions` set them (the caller's when
// none); the child's pid, or -1.
pid_t spawn_with(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const posix_spawn_file_actions_t* actions) {
  if (argv.empty()) return -1;
  // posix_spawn takes pointers to mutable characters, so the strings are copied; the copies must
  // not change once their pointers are collected.
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> a, e;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : vars) e.push_back(s.data());
  e.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, a[0], actions, nullptr, a.data(), e.data()) == 0 ? pid : -1;
}

// The child's exit status, 128 + the signal that ended it, or -1 when it cannot be waited for.
int wait_for(pid_t pid) {
  int status = 0;
  // A signal handled in this process can interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& cwd, const std::string& err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in the order added, so a relative err_path is opened from the caller's
  // folder, before the change to `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const pid_t pid = spawn_with(argv, env, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const pid_t pid = spawn_with(argv, env, nullptr);
  return pid > 0 ? wait_for(pid) : -1;
}

int run_disabled_case(const std::string& test_name) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return -1;
  // readlink writes no terminator and returns the length, so the buffer is cut to it before use as
  // a path.
  self.resize(static_cast<size_t>(n));
  std::string also = "--gtest_also_run_disabled_tests", filter = "--gtest_filter=" + test_name;
  char* argv[] = {self.data(), also.data(), filter.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return wait_for(pid);
}

}  // namespace pelk::testing
