#include "platform/desktop/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/desktop/process_run.h"
#include "platform/unicode.h"

namespace pelk::desktop {

namespace {

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Whether the tool's terminal has echo off, as a tool has it while it reads a secret. On Linux
// the master side's modes are the terminal's own.
bool hidesInput(int master) {
  termios modes{};
  return ::tcgetattr(master, &modes) == 0 && (modes.c_lflag & ECHO) == 0;
}

}  // namespace

Typed afterTyping(const std::string& since, const std::string& answer, bool hidden) {
  // The terminal echoed the answer when it came, so it arrived before the tool turned echo off;
  // a tool that turns echo off with a flush of pending input (as the desktop's mount tool does,
  // right after writing its prompt) has then thrown it away and waits for a line that never comes.
  const bool echoed = !answer.empty() && since.find(answer) != std::string::npos;
  const std::string rest = withoutSecret(since, answer);
  const bool only_echo = rest.find_first_not_of("\r\n") == std::string::npos;
  if (!only_echo) return Typed::kept;  // the tool went on: it had the line
  if (!hidden) return Typed::unknown;  // still echoing: reading the line, or about to hide and flush
  return echoed ? Typed::thrownAway : Typed::kept;
}

std::string withoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // Removing one occurrence can join two halves into a new one ("sesecretcret"), so repeat.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret)) text.erase(at, secret.size());
  return text;
}

TerminalOutcome runOnTerminal(const TerminalRun& run) {
  TerminalOutcome out;
  // Everything the child needs is made before the fork: after it only exec and _exit run there.
  std::vector<char*> argv;
  for (const auto& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    out.code = -1;
    out.start_error = std::strerror(errno);
    return out;
  }
  if (pid == 0) {
    ::execv(run.program.c_str(), argv.data());
    ::_exit(127);
  }

  const int64_t deadline = run.clock_ms() + run.deadline_ms;
  std::string bytes;
  char buf[4096];
  bool open = true;
  // Where the output stood when the answer was typed, while it may yet have to be typed again.
  std::optional<size_t> typed_at;
  while (open) {
    pollfd p{master, POLLIN, 0};
    // While a typed answer may still be thrown away, the terminal's modes are watched closely:
    // that change comes with no output to wake the poll.
    int ready = ::poll(&p, 1, typed_at ? 20 : 250);
    if (ready < 0 && errno != EINTR) {
      open = false;
    } else if (ready > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) open = false;
      else bytes.append(buf, static_cast<size_t>(n));
    }
    if (open && !out.answered && platform::lossy_utf8(bytes).find(run.word) != std::string::npos) {
      const bool hidden = hidesInput(master);
      write_all(master, run.answer + "\n");
      out.answered = true;
      if (!hidden) typed_at = bytes.size();
    } else if (open && typed_at) {
      switch (afterTyping(bytes.substr(*typed_at), run.answer, hidesInput(master))) {
        case Typed::kept:
          typed_at.reset();
          break;
        case Typed::thrownAway:
          write_all(master, run.answer + "\n");
          typed_at.reset();
          break;
        case Typed::unknown:
          break;
      }
    }
    if (open && run.clock_ms() >= deadline) {
      out.timed_out = true;
      ::kill(pid, SIGKILL);
      open = false;
    }
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  out.code = process_detail::statusCode(status);
  out.output = withoutSecret(platform::lossy_utf8(bytes), run.answer);
  return out;
}

}  // namespace pelk::desktop
