#include "platform/desktop/bounded.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

// A program that cannot end before the test lets it: it waits for a line on a fifo.
class HeldProgram {
 public:
  explicit HeldProgram(const pelk::testing::TempDir& dir) : fifo_(dir.join("release")) {
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }
  std::vector<std::string> arguments(const std::string& tail) const {
    return {"-c", "read line < '" + fifo_ + "'; " + tail};
  }
  // Blocks until the program opened the fifo, then lets it go on.
  void release() const { std::ofstream(fifo_) << "go\n"; }

 private:
  std::string fifo_;
};

struct LateCalls {
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  int32_t status = 0;
  std::string text;

  Bounded::LateEnding handler() {
    return [this](int32_t s, const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      ++calls;
      status = s;
      text = t;
      changed.notify_all();
    };
  }
  void await_one() {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [&] { return calls > 0; });
  }
};

TEST(Bounded, AnswersAProgramThatEndsInTime) {
  auto got = Bounded::run("/bin/sh", {"-c", "printf ' busy\\n' >&2; exit 1"}, "in-time", nullptr, 600);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (ProcessOutcome{1, "busy"}));
  EXPECT_FALSE(Bounded::isRunning("in-time"));

  auto in_root = Bounded::run("/bin/sh", {"-c", "pwd >&2"}, "in-time", nullptr, 600);
  ASSERT_TRUE(in_root);
  EXPECT_EQ(in_root->text, "/");
}

TEST(Bounded, AMissingProgramAnswersMinusOneAndFreesTheKey) {
  auto got = Bounded::run("/no/such/umount", {"-f", "/x"}, "missing", nullptr, 600);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (ProcessOutcome{-1, "No such file or directory"}));
  EXPECT_FALSE(Bounded::isRunning("missing"));
}

TEST(Bounded, ALateRunCallsBackOnceThenFreesTheKeyAndTheKeyRunsOnceAtATime) {
  pelk::testing::TempDir dir;
  HeldProgram held(dir);
  LateCalls late;
  std::string marker = dir.join("second-started");

  EXPECT_FALSE(Bounded::run("/bin/sh", held.arguments("echo ' late ' >&2; exit 3"), "eject", late.handler(), 0.05));
  EXPECT_TRUE(Bounded::isRunning("eject"));

  // A second run with the busy key is refused at once and never starts its program.
  LateCalls never;
  EXPECT_FALSE(Bounded::run("/bin/sh", {"-c", "touch '" + marker + "'"}, "eject", never.handler(), 600));
  EXPECT_NE(::access(marker.c_str(), F_OK), 0);
  // Another key is not held up by it.
  EXPECT_TRUE(Bounded::run("/bin/sh", {"-c", "exit 0"}, "other", nullptr, 600));

  held.release();
  late.await_one();
  {
    std::lock_guard<std::mutex> g(late.lock);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.status, 3);
    EXPECT_EQ(late.text, "late");
  }
  EXPECT_FALSE(Bounded::isRunning("eject"));
  auto again = Bounded::run("/bin/sh", {"-c", "exit 0"}, "eject", never.handler(), 600);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 0);
  std::lock_guard<std::mutex> g(never.lock);
  EXPECT_EQ(never.calls, 0);
  EXPECT_EQ(late.calls, 1);
}

}  // namespace
}  // namespace pelk::desktop
