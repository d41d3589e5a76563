#include "app/design/render/xvfb.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelk::design {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GL vendor library and driver, which the GL dispatch unloads at exit.
constexpr const char* kMesaLibraries[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
#endif

using Clock = std::chrono::steady_clock;

// Ends `pid` with `signal` and waits for it, at most `within` when given; whether it ended.
bool endWithin(pid_t pid, int signal, std::optional<std::chrono::milliseconds> within) {
  ::kill(pid, signal);
  const auto deadline = Clock::now() + within.value_or(std::chrono::milliseconds(0));
  while (true) {
    const pid_t ended = ::waitpid(pid, nullptr, within ? WNOHANG : 0);
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    if (within && Clock::now() >= deadline) return false;
    if (within) {
      const timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
}

// Ends a server: asked first, then killed if it is still there after `stopWithin`.
void stop(pid_t pid, std::chrono::milliseconds stopWithin) {
  if (!endWithin(pid, SIGTERM, stopWithin)) endWithin(pid, SIGKILL, std::nullopt);
}

std::string secondsText(std::chrono::milliseconds ms) {
  std::string text = std::to_string(ms.count() / 1000);
  if (ms.count() % 1000 != 0) text += "." + std::to_string(ms.count() % 1000 / 100);
  return text;
}

// One attempt: the server, or none with the reason.
std::optional<std::pair<pid_t, std::string>> spawn(int width, int height, const XvfbBounds& bounds,
                                                   std::string* why) {
  int fds[2];
  // The write end stays open in the child (no close-on-exec) for -displayfd.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  const int child_fd = ::fcntl(fds[1], F_DUPFD, 3);
  ::close(fds[1]);
  const std::string fd_text = std::to_string(child_fd);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp",
                                   "-noreset", "+extension", "GLX"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The server ends with the process that started it, even one that crashed or was killed, so a
  // failed test leaves no X server behind holding its output open.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::execvp("Xvfb", argv.data());
    ::_exit(127);
  }
  const int err = errno;
  ::close(child_fd);
  if (pid < 0) {
    ::close(fds[0]);
    *why = std::string("Xvfb would not start: ") + std::strerror(err);
    return std::nullopt;
  }
  // A server that hangs while it sets up (its keyboard map compiled by a child of its own) would
  // hold the run forever: it is given `nameWithin` to name its display, then ended.
  std::string number;
  bool named = false;
  bool late = false;
  const auto deadline = Clock::now() + bounds.nameWithin;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n == 1 && c != '\n') {
      number.push_back(c);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    named = n == 1;
    break;
  }
  ::close(fds[0]);
  if (!named || number.empty()) {
    stop(pid, bounds.stopWithin);
    *why = late ? "Xvfb named no display within " + secondsText(bounds.nameWithin) + " s"
                : "Xvfb exited without naming a display";
    return std::nullopt;
  }
  return std::make_pair(pid, ":" + number);
}

}  // namespace

// On a loaded machine a server now and then fails to set up its keyboard map and exits before it
// names its display; another attempt comes up.
std::optional<Xvfb> Xvfb::start(int width, int height, std::string* why, XvfbBounds bounds) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (auto server = spawn(width, height, bounds, why)) return Xvfb(server->first, server->second, bounds.stopWithin);
  }
  return std::nullopt;
}

std::optional<Xvfb> Xvfb::startForQt(int width, int height, int scale, std::string* why) {
  auto server = start(width, height, why);
  if (!server) return std::nullopt;
  ::setenv("DISPLAY", server->display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
  ::unsetenv("QT_QUICK_BACKEND");
  ::unsetenv("QT_SCREEN_SCALE_FACTORS");
  ::unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
#if defined(__SANITIZE_ADDRESS__)
  // The GL dispatch unloads Mesa's vendor library and driver at exit, before the leak check
  // runs, so their own leaks would be reported from unknown modules that no suppression can name.
  // Keeping them loaded lets the suppressions (app/lsan.supp) match them.
  for (const char* lib : kMesaLibraries) {
    ::dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  }
#endif
  return server;
}

std::string Xvfb::preloadForChild() {
#if defined(__SANITIZE_ADDRESS__)
  Dl_info runtime{};
  void* init = ::dlsym(RTLD_DEFAULT, "__asan_init");
  if (init == nullptr || ::dladdr(init, &runtime) == 0 || runtime.dli_fname == nullptr) return {};
  std::string preload = runtime.dli_fname;
  for (const char* lib : kMesaLibraries) preload += std::string(" ") + lib;
  return preload;
#else
  return {};
#endif
}

Xvfb::Xvfb(Xvfb&& other) noexcept
    : pid_(other.pid_), display_(std::move(other.display_)), stopWithin_(other.stopWithin_) {
  other.pid_ = 0;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) stop(pid_, stopWithin_);
}

}  // namespace pelk::design
