/*
 * Spawns a child, drains its pipes to end of file, then reaps it and turns the wait status into
 * one number. Each successful start must be followed by one finish or finishReadingBoth, which
 * closes the read ends and collects the process. A negative status means that starting or waiting
 * failed, and the error text then describes that failure.
 */
#include "platform/desktop/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/text.h"
#include "platform/unicode.h"

extern char** environ;

namespace pelk::desktop {

namespace process_detail {

std::optional<Started> start(const std::string& path, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& working_directory, std::string& failure,
                             bool read_output) {
  int fds[2];
  // Close-on-exec keeps children started by other threads from inheriting these ends; a stray copy
  // of the write end would hold back end of file in drain.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    failure = std::strerror(errno);
    return std::nullopt;
  }
  int out[2] = {-1, -1};
  if (read_output && ::pipe2(out, O_CLOEXEC) != 0) {
    failure = std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (read_output) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The duplicate made by dup2 lacks the close-on-exec flag, so it survives into the new program
  // while the original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  // The folder changes before the program is executed, so a relative path is resolved from
  // working_directory.
  if (working_directory) posix_spawn_file_actions_addchdir_np(&actions, working_directory->c_str());

  // These pointers borrow from path and arguments, which outlive the spawn call. The list starts
  // with the program's own path and must end in a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent must keep no write end: with one open here, drain would wait for an end of file
  // that never comes.
  if (read_output) ::close(out[1]);
  if (rc != 0) {
    ::close(fds[0]);
    if (read_output) ::close(out[0]);
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
    failure = std::strerror(rc);
    return std::nullopt;
  }
  // Without read_output, out[0] is still -1, which drain skips.
  return Started{pid, fds[0], out[0]};
}

int32_t statusCode(int wait_status) {
  // A child ended by SIGTERM, signal 15, gives 143.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return -1;
}

std::string errorText(const std::string& bytes) {
  return std::string(platform::trim_white_space(platform::lossy_utf8(bytes)));
}

namespace {

// Reads every given pipe to its end, whichever has bytes first, and closes each.
void drain(std::initializer_list<std::pair<int, std::string*>> pipes) {
  std::vector<pollfd> open;
  std::vector<std::string*> into;
  for (auto [fd, bytes] : pipes) {
    if (fd < 0) continue;
    open.push_back(pollfd{fd, POLLIN, 0});
    into.push_back(bytes);
  }
  char buf[65536];
  while (!open.empty()) {
    if (::poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Walking backwards keeps the indexes valid: erasing entry 0 moves entry 1 down, but entry 1
    // has had its turn by then.
    for (size_t i = open.size(); i-- > 0;) {
      // poll also reports a hang-up, though only POLLIN was asked for; the read then returns 0 and
      // the pipe is closed below.
      if (open[i].revents == 0) continue;
      ssize_t n = ::read(open[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      ::close(open[i].fd);
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Pipes are left here only when poll failed with something other than an interruption.
  for (const pollfd& p : open) ::close(p.fd);
}

// Waits for the child; its status code, or -1 with the description.
std::pair<int32_t, std::string> reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {-1, std::strerror(errno)};
  }
  return {statusCode(status), {}};
}

}  // namespace

ProcessOutcome finish(const Started& started) {
  std::string bytes;
  drain({{started.error_pipe, &bytes}});
  auto [status, failure] = reap(started.pid);
  // Exit codes run from 0 to 255 and signals add to 128, so a negative status cannot be the
  // child's own.
  if (status < 0) return ProcessOutcome{-1, failure};
  return ProcessOutcome{status, errorText(bytes)};
}

RawOutput finishReadingBoth(const Started& started) {
  RawOutput raw;
  std::string err;
  drain({{started.output_pipe, &raw.out}, {started.error_pipe, &err}});
  auto [status, failure] = reap(started.pid);
  raw.status = status;
  raw.err = status < 0 ? failure : errorText(err);
  return raw;
}

}  // namespace process_detail

ProcessOutcome runProcess(const std::string& path, const std::vector<std::string>& arguments) {
  std::string failure;
  auto started = process_detail::start(path, arguments, std::nullopt, failure);
  if (!started) return ProcessOutcome{-1, failure};
  return process_detail::finish(*started);
}

ProcessOutput runProcessReadingBoth(const std::string& path, const std::vector<std::string>& arguments) {
  std::string failure;
  auto started = process_detail::start(path, arguments, std::nullopt, failure, true);
  if (!started) return ProcessOutput{-1, {}, failure};
  process_detail::RawOutput raw = process_detail::finishReadingBoth(*started);
  // Output collected before a failed wait is dropped.
  if (raw.status < 0) return ProcessOutput{-1, {}, raw.err};
  return ProcessOutput{raw.status, process_detail::errorText(raw.out), raw.err};
}

}  // namespace pelk::desktop
