/*
 * Forks a child to run a body and reports back either how the child ended or the counts it sent
 * over a pipe. Both entry points flush stdio before the fork, run the body only in the child,
 * leave the child through _exit and reap it with wait_for. What the body changes in memory is lost
 * to the parent, so results must travel by exit status, pipe or disk.
 */
#include "testing/crash.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/clock.h"

namespace pelk::testing {

std::string ChildEnd::describe() const {
  std::ostringstream s;
  if (timed_out) s << "timed out; ";
  if (exited) s << "exited with status " << status;
  else s << "killed by signal " << signal;
  return s.str();
}

namespace {

ChildEnd wait_for(pid_t pid, int timeout_ms) {
  ChildEnd end;
  // The cast comes before the multiplication because 30000 ms is 30000000000 ns, more than an int
  // holds.
  int64_t deadline = platform::monotonic_nanos() + int64_t(timeout_ms) * 1000000;
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (platform::monotonic_nanos() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // A child that ends by itself between the last poll and the kill keeps its own status, so
      // timed_out can be set together with exited.
      end.timed_out = true;
      break;
    }
    ::usleep(1000);
  }
  if (WIFEXITED(status)) {
    end.exited = true;
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace

ChildEnd run_child(const std::function<void()>& body, std::optional<FaultArm> arm, int timeout_ms) {
  // Text still buffered at the fork would be copied into the child and printed by both processes.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    // Armed after the fork, so the parent's own fault points stay as they were.
    if (arm) fault::arm(arm->point, arm->hit, arm->action);
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 1;
    }
    fflush(stdout);
    fflush(stderr);
    ::_exit(code);
  }
  return wait_for(pid, timeout_ms);
}

std::map<std::string, uint64_t> count_fault_points(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  fflush(stdout);
  fflush(stderr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    fault::start_counting();
    try {
      body();
    } catch (...) {
    }
    std::string out;
    for (const auto& [name, n] : fault::counts()) out += name + " " + std::to_string(n) + "\n";
    ssize_t ignored = ::write(fds[1], out.data(), out.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  // The child's exit closes the last write end and ends this read loop. Reading comes before
  // wait_for because a child with more text than the pipe holds would block in write and never
  // exit.
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  wait_for(pid, 30000);
  std::map<std::string, uint64_t> out;
  std::istringstream in(text);
  std::string name;
  uint64_t count;
  while (in >> name >> count) out[name] = count;
  return out;
}

}  // namespace pelk::testing
