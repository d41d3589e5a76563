// The real pelkos-daemon held at a low descriptor limit, with a crowd of idle peers on both its
// sockets (the fleet's and a drive's) using up every descriptor: every new peer is answered at
// once (closed, or served when a descriptor has come free) round after round, while peers of the
// crowd go and others take their places, so connection threads check their peers through /proc
// at the same moments the listeners shed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/serve/wire/frame.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

using Clock = std::chrono::steady_clock;

// The descriptors the daemon may hold: its own files and a few dozen connections.
constexpr rlim_t kDescriptors = 160;
constexpr int kRounds = 50;
// A shed peer is closed within the 100 ms pause of accepting; a peer left waiting is the fault,
// which waits for ever. The bound only has to tell the two apart on a loaded machine.
constexpr auto kAnsweredWithin = std::chrono::seconds(10);
constexpr uint8_t kCapabilities = 15;

// Starts the daemon with its descriptor limit (soft and hard) set in the child before the program
// runs, standard input and output on /dev/null, standard error appended to err_path.
pid_t start_limited(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& cwd, const std::string& err_path, rlim_t limit) {
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> a, e;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : vars) e.push_back(s.data());
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Only calls safe after a fork of a threaded process from here on.
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
  ::close_range(3, ~0U, 0);
  rlimit room{limit, limit};
  if (::setrlimit(RLIMIT_NOFILE, &room) != 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
  ::execve(a[0], a.data(), e.data());
  ::_exit(127);
}

// One peer: connected, its request for the capabilities sent, and what became of it.
struct Peer {
  enum Outcome { Served, Closed, Waiting };
  int fd = -1;
  Outcome outcome = Waiting;
  Clock::duration took{};

  explicit Peer(const std::string& path) {
    auto connected = listener::connect_unix(path);
    if (!connected.ok()) return;
    fd = *connected;
    timeval minute{60, 0};  // a reply that starts and never ends fails the read, not the test run
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
    const auto started = Clock::now();
    // A peer closed before its request is written is closed all the same.
    (void)wire::write_frame(fd, kCapabilities, {});
    pollfd p{fd, POLLIN, 0};
    const auto within = std::chrono::duration_cast<std::chrono::milliseconds>(kAnsweredWithin);
    if (::poll(&p, 1, static_cast<int>(within.count())) != 1) return;
    took = Clock::now() - started;
    auto reply = testing::read_reply(fd);
    outcome = reply.ok() && reply->reply.kind == wire::kSuccess ? Served : Closed;
  }
  ~Peer() {
    if (fd >= 0) ::close(fd);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
};

class DescriptorCrowdTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string log() const {
    auto text = platform::read_file(places_.daemon_log());
    auto err = platform::read_file(home_.join("err"));
    return (text.ok() ? *text : "") + (err.ok() ? *err : "");
  }

  testing::TempDir home_{"crowd"};
  testing::TempDir drives_{"crowd-drives"};
  platform::Places places_ = platform::Places::for_home(home_.path());
  pid_t pid_ = -1;
};

TEST_F(DescriptorCrowdTest, EveryNewPeerIsAnsweredAtOnceWhileACrowdHoldsEveryDescriptor) {
  drives_.write("work/key", std::string(32, 'k'));
  pid_ = start_limited({PELKOS_DAEMON_PATH},
                       {"PELKOS_DRIVES_DIR=" + drives_.path(), "HOME=" + home_.path(), "PATH=/usr/bin:/bin",
                        "ASAN_OPTIONS=" + std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : ""),
                        "UBSAN_OPTIONS=" + std::string(getenv("UBSAN_OPTIONS") ? getenv("UBSAN_OPTIONS") : "")},
                       home_.path(), home_.join("err"), kDescriptors);
  ASSERT_GT(pid_, 0);
  const std::string fleet = places_.daemon_socket();
  auto serving = testing::wait_until_serving(pid_, fleet, std::chrono::seconds(60), [&] { return log(); });
  ASSERT_TRUE(serving.ok()) << serving.error();
  auto id = platform::read_file(drives_.join("work/id"));
  ASSERT_TRUE(id.ok());
  const std::string sockets[2] = {fleet, places_.drive_socket(*id)};
  auto drive_answers = testing::daemon_request(sockets[1], kCapabilities);
  ASSERT_TRUE(drive_answers.ok()) << drive_answers.error() << "\n" << log();

  // The crowd: idle peers on both sockets, served until a peer on each is closed for want of a
  // descriptor.
  std::deque<std::unique_ptr<Peer>> crowd[2];
  bool short_on[2] = {false, false};
  for (size_t i = 0; !(short_on[0] && short_on[1]) && i < 4 * kDescriptors; ++i) {
    auto peer = std::make_unique<Peer>(sockets[i % 2]);
    ASSERT_NE(peer->outcome, Peer::Waiting) << "a peer of the crowd on " << sockets[i % 2] << " was left waiting\n"
                                            << log();
    if (peer->outcome == Peer::Served) crowd[i % 2].push_back(std::move(peer));
    else short_on[i % 2] = true;
  }
  ASSERT_TRUE(short_on[0] && short_on[1]) << log();
  ASSERT_FALSE(crowd[0].empty() || crowd[1].empty());

  Clock::duration slowest{};
  int closed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // One peer of the crowd goes on each socket; more come than descriptors were freed, so the
    // daemon both serves (checking those peers) and sheds.
    for (auto& on : crowd) on.pop_front();
    for (int j = 0; j < 6; ++j) {
      auto peer = std::make_unique<Peer>(sockets[j % 2]);
      ASSERT_NE(peer->outcome, Peer::Waiting) << "round " << round << ": a peer on " << sockets[j % 2]
                                              << " was left waiting\n" << log();
      slowest = std::max(slowest, peer->took);
      if (peer->outcome == Peer::Served) crowd[j % 2].push_back(std::move(peer));
    }
    Peer probe(sockets[round % 2]);
    ASSERT_NE(probe.outcome, Peer::Waiting) << "round " << round << ": the new peer on " << sockets[round % 2]
                                            << " was left waiting\n" << log();
    slowest = std::max(slowest, probe.took);
    closed += probe.outcome == Peer::Closed;
    ASSERT_FALSE(crowd[0].empty() || crowd[1].empty()) << "round " << round;
  }
  std::printf("new peers closed while descriptors were short: %d of %d; slowest answer %lld ms\n", closed, kRounds,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
  const std::string text = log();
  for (const std::string& path : sockets) {
    EXPECT_NE(text.find("pelkos-daemon: " + path + ": no descriptor is left for a new connection"), std::string::npos)
        << text;
  }
  // Descriptors free again, both sockets serve.
  for (auto& on : crowd) on.clear();
  for (const std::string& path : sockets) {
    EXPECT_TRUE(testing::eventually([&] { return Peer(path).outcome == Peer::Served; })) << path;
  }
}

}  // namespace
}  // namespace pelk::service
