// The two questions the watch asks of the SMB server (a TCP connect, with a listener whose accept
// queue is full standing for a live but busy server) and the liveness query of a mount (the real
// stat on a real folder, a program that cannot start, and a stand-in that never exits waited for
// on a clock the test moves).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/spine/mounting/adapter_probe.h"
#include "app/spine/mounting/mount_liveness.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "testing/loopback_listener.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

TEST(AdapterListening, ARefusedOrUnreachableServerIsGoneAndATimeOutIsUnsure) {
  const struct {
    int error;
    Listening want;
  } cases[] = {{0, Listening::yes},           {ECONNREFUSED, Listening::no}, {ENETUNREACH, Listening::no},
               {EHOSTUNREACH, Listening::no}, {EADDRNOTAVAIL, Listening::no}, {EINPROGRESS, Listening::unsure},
               {ETIMEDOUT, Listening::unsure}, {EAGAIN, Listening::unsure},   {EINTR, Listening::unsure}};
  for (const auto& c : cases) EXPECT_EQ(listeningAfterConnect(c.error), c.want) << c.error;
}

TEST(AdapterListening, AListenerAClosedPortAndAFullAcceptQueue) {
  auto listener = pelk::testing::listen_on_loopback(0);
  ASSERT_GE(listener.fd, 0);
  EXPECT_EQ(adapterListening("127.0.0.1", listener.port, 1000), Listening::yes);

  // Connections nobody accepts fill the queue; past that the kernel drops the handshake, which is
  // what a live server that is slow to accept looks like.
  std::vector<int> held;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{0, 200'000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    full = ::connect(fd, reinterpret_cast<sockaddr*>(&listener.address), sizeof listener.address) != 0;
    held.push_back(fd);
  }
  ASSERT_TRUE(full) << "the accept queue never filled";
  EXPECT_EQ(adapterListening("127.0.0.1", listener.port, 200), Listening::unsure);
  for (int fd : held) ::close(fd);
  const int port = listener.port;
  ::close(listener.fd);
  EXPECT_EQ(adapterListening("127.0.0.1", port, 1000), Listening::no);
  EXPECT_FALSE(adapterAnswersSmb("127.0.0.1", port, 1000));
}

TEST(MountLiveness, TheSentenceOfEachOutcome) {
  using O = MountLiveness::Outcome;
  const struct {
    O outcome;
    std::string line;
  } cases[] = {{O::answered(1499), "Mount answered in 1.5 ms"},
               {O::answered(3210), "Mount answered in 3.2 ms"},
               {O::answered(0), "Mount answered in 0.0 ms"},
               {O::silent(5), "Mount did not answer in 5 s"},
               {O::cannotRun("No such file or directory"), "Could not check the mount (No such file or directory)"},
               {O::notMounted(), "Not mounted"}};
  for (const auto& c : cases) EXPECT_EQ(c.outcome.line(), c.line);
}

TEST(MountLiveness, AFolderThatAnswersAndAProgramThatCannotStart) {
  pelk::testing::TempDir dir;
  auto answered = MountLiveness::probe(dir.path(), 5.0);
  EXPECT_EQ(answered.kind, MountLiveness::Outcome::Kind::answered) << answered.line();
  EXPECT_GE(answered.us, 0);
  // The probe looks up a name that is not there; it leaves nothing behind.
  EXPECT_TRUE(desktop::folderNames(dir.path()).empty());

  auto none = MountLiveness::probe(dir.path(), 5.0, dir.path() + "/no-such-program");
  EXPECT_EQ(none, MountLiveness::Outcome::cannotRun("No such file or directory"));
}

// A clock in seconds that a waiting thread blocks on until the test moves it.
struct WaitClock {
  std::mutex lock;
  std::condition_variable moved;
  double now = 0;
  bool waiting = false;

  MountLiveness::Wait wait() {
    return [this](std::binary_semaphore& done, double seconds) {
      std::unique_lock hold(lock);
      const double until = now + seconds;
      waiting = true;
      moved.notify_all();
      moved.wait(hold, [&] { return now >= until; });
      waiting = false;
      return done.try_acquire();
    };
  }
  void advanceTo(double seconds) {
    std::lock_guard hold(lock);
    now = seconds;
    moved.notify_all();
  }
};

TEST(MountLiveness, AQueryThatNeverComesBackIsSilentAtTheLimit) {
  pelk::testing::TempDir dir;
  const std::string fifo = dir.path() + "/release";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A stand-in for a stat whose lookup hangs in a mount that does not answer.
  const std::string program = dir.path() + "/stat";
  ASSERT_TRUE(platform::replace_file(program, "#!/bin/sh\nread line < '" + fifo + "'\n", 0700));

  WaitClock clock;
  auto outcome = std::async(std::launch::async, [&] { return MountLiveness::probe(dir.path(), 5.0, program, clock.wait()); });
  {
    std::unique_lock hold(clock.lock);
    clock.moved.wait(hold, [&] { return clock.waiting; });
  }
  clock.advanceTo(4.9);
  EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock.advanceTo(5.0);
  EXPECT_EQ(outcome.get(), MountLiveness::Outcome::silent(5));

  // The stand-in is still waiting; let it go so its thread ends with the test.
  int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);
}

}  // namespace
}  // namespace pelk::mounting
