/*
 * Runs the program as a child process and watches it by polling. Output is reread from the files
 * on every look, and the exit is collected once through waitpid and remembered in status_, which
 * the waits and the destructor consult. await_line and await_exit both go through exited(), so
 * either may be the one that reaps the child.
 */
#include "smb/adapter/program/testing/running_service.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "testing/child_program.h"

namespace pelk::smb::adapter::testing {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string read_or_empty(const std::string& path) {
  auto text = platform::read_file(path);
  return text.ok() ? *text : std::string();
}

}  // namespace

RunningService::RunningService(std::vector<std::string> args, std::vector<std::string> env, std::string cwd,
                               std::string err_path, std::string lines_path)
    : err_path_(std::move(err_path)), lines_path_(std::move(lines_path)) {
  // The program's own path has to stand before the arguments given by the test.
  args.insert(args.begin(), PELKOS_SMB_PATH);
  pid_ = pelk::testing::spawn_program(args, env, cwd, err_path_);
}

RunningService::~RunningService() {
  // Once status_ is set the child is reaped and its pid may belong to another process, so it must
  // not be signalled. Otherwise the kill is followed by a wait, which leaves no zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> RunningService::lines() const {
  std::string text = read_or_empty(lines_path_);
  // When both paths name one file it is read once, or count() would double every line.
  if (lines_path_ != err_path_) text += read_or_empty(err_path_);
  return split_lines(text);
}

// Counts lines, not occurrences: a line holding the needle twice adds one.
size_t RunningService::count(const std::string& needle) const {
  size_t n = 0;
  for (const std::string& line : lines()) n += line.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

bool RunningService::exited() {
  if (status_) return true;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, which reads as not exited.
  if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // A death by signal is told apart by adding 128: SIGKILL, 9, becomes 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool RunningService::await_line(const std::string& needle, std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    if (count(needle) > 0) return true;
    // The child may write the line and exit between the count above and this check, so the files
    // are read one last time.
    if (exited()) return count(needle) > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::optional<int> RunningService::await_exit(std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  // The exit is checked before the clock, so even a bound of zero looks once.
  while (!exited()) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::string RunningService::said() const {
  std::string out;
  for (const std::string& line : lines()) out += line + "\n";
  return out;
}

SmbclientSaid smbclient(int port, const std::string& share, const std::string& password, const std::string& commands,
                        const std::string& cwd) {
  const std::string cmd = "cd '" + cwd + "' && smbclient '//127.0.0.1/" + share + "' -p " + std::to_string(port) +
                          " -m SMB3 -U 'bench%" + password + "' -c '" + commands + "' 2>&1";
  pelk::testing::CommandRun run = pelk::testing::run_command(cmd);
  return SmbclientSaid{run.status, std::move(run.out)};
}

}  // namespace pelk::smb::adapter::testing
