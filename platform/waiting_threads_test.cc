#include "platform/waiting_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "testing/eventually.h"
#include "testing/thread_refusal.h"

namespace pelk::platform {
namespace {

// A gate jobs wait at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock hold(mu_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait(hold, [&] { return open_; });
  }
  void open() {
    std::lock_guard hold(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Blocks until `n` jobs wait at the gate.
  void await_waiting(int n) {
    std::unique_lock hold(mu_);
    cv_.wait(hold, [&] { return waiting_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST(WaitingThreads, ServesAStreamOfJobsOnTheThreadsItStartedForTheFirst) {
  // Only one thread may ever start: every job after the first must go to the thread that waits.
  testing::RefusedThreadStarts one(1);
  WaitingThreads pool(4);
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i) {
    std::atomic<bool> done{false};
    // The thread is back at its wait before the next job comes.
    ASSERT_TRUE(testing::eventually([&] { return i == 0 || pool.waiting() == 1; }));
    auto handed = pool.run([&] {
      ran++;
      done = true;
    });
    ASSERT_TRUE(handed.ok()) << "job " << i << ": " << handed.error();
    ASSERT_TRUE(testing::eventually([&] { return done.load(); }));
  }
  EXPECT_EQ(ran, 50);
  EXPECT_EQ(one.started(), 1u);
  EXPECT_EQ(one.refused(), 0u);
}

TEST(WaitingThreads, RunsJobsSideBySideUpToTheCapAndRefusesOneMore) {
  WaitingThreads pool(3);
  Gate gate;
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.run([&] {
                      gate.wait();
                      ran++;
                    }).ok());
  }
  gate.await_waiting(3);
  auto refused = pool.run([&] { ran += 100; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "every one of the 3 threads is busy");
  gate.open();
  ASSERT_TRUE(testing::eventually([&] { return ran.load() == 3; }));
  // Freed, a thread takes the next job.
  std::atomic<bool> later{false};
  ASSERT_TRUE(testing::eventually([&] { return pool.run([&] { later = true; }).ok(); }));
  ASSERT_TRUE(testing::eventually([&] { return later.load(); }));
  EXPECT_EQ(ran, 3);
  EXPECT_LE(pool.threads(), 3u);
}

TEST(WaitingThreads, AJobNoThreadCanTakeIsRefusedWithTheSystemsSentenceAndNeverRuns) {
  std::atomic<bool> ran{false};
  {
    testing::RefusedThreadStarts none;
    WaitingThreads pool(2);
    auto refused = pool.run([&] { ran = true; });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "could not start a thread: refused by the test");
    EXPECT_EQ(pool.threads(), 0u);
  }
  EXPECT_FALSE(ran);
}

TEST(WaitingThreads, ThreadsThatWaitPastTheIdleLimitEnd) {
  WaitingThreads pool(4, std::chrono::milliseconds(1));
  std::atomic<int> ran{0};
  Gate gate;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pool.run([&] {
                      gate.wait();
                      ran++;
                    }).ok());
  }
  gate.await_waiting(2);
  EXPECT_EQ(pool.threads(), 2u);
  gate.open();
  EXPECT_TRUE(testing::eventually([&] { return pool.threads() == 0; }));
  EXPECT_EQ(ran, 2);
}

TEST(WaitingThreads, ARunningJobOutlivesThePoolAndMayOwnIt) {
  Gate gate;
  std::atomic<bool> finished{false};
  auto pool = std::make_shared<WaitingThreads>(1);
  ASSERT_TRUE(pool->run([&gate, &finished, pool] {
                    gate.wait();
                    finished = true;
                  }).ok());
  gate.await_waiting(1);
  pool.reset();  // the job now holds the pool's last reference, and drops it on the pool's thread
  gate.open();
  EXPECT_TRUE(testing::eventually([&] { return finished.load(); }));
}

}  // namespace
}  // namespace pelk::platform
