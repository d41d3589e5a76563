/*
 * Checks start_thread and run_on_threads when some or all thread starts are refused. A scoped
 * RefusedThreadStarts lets the given number of starts through, counts the rest as refused, and
 * stops refusing when its scope ends.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "testing/thread_refusal.h"

namespace pelk::platform {
namespace {

TEST(StartThread, ARefusedStartAnswersWhyAndRunsNothing) {
  // Each body adds a different amount, so the final 101 = 1 + 100 proves that the refused body,
  // worth 10, never ran.
  std::atomic<int> ran{0};
  {
    testing::RefusedThreadStarts refuse(1);
    auto first = start_thread([&] { ran++; });
    ASSERT_TRUE(first.ok()) << first.error();
    first->join();
    auto second = start_thread([&] { ran += 10; });
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "could not start a thread: refused by the test");
    EXPECT_EQ(refuse.refused(), 1u);
  }
  auto lifted = start_thread([&] { ran += 100; });
  ASSERT_TRUE(lifted.ok()) << lifted.error();
  lifted->join();
  EXPECT_EQ(ran.load(), 101);
}

// Every body runs exactly once, whether its thread starts or not; refused ones run on the caller,
// and so does a single body, which asks for no thread at all.
TEST(RunOnThreads, EveryBodyRunsOnceAndRefusedOnesRunOnTheCaller) {
  struct Case {
    size_t bodies;
    size_t allowed;
    size_t refused;
    bool any_on_caller;
  };
  // With 8 bodies and 3 starts allowed, 5 are refused and run on the caller. One body counts no
  // refusal because start_thread is not called, and zero bodies run nothing.
  for (const Case& c : {Case{8, 8, 0, false}, Case{8, 3, 5, true}, Case{8, 0, 8, true}, Case{1, 0, 0, true},
                        Case{0, 0, 0, false}}) {
    testing::RefusedThreadStarts refuse(c.allowed);
    std::mutex mu;
    std::vector<int> runs(c.bodies, 0);
    std::set<std::thread::id> on_caller;
    const std::thread::id caller = std::this_thread::get_id();
    run_on_threads(runs.size(), [&](size_t i) {
      // Bodies run at the same time on several threads and share runs and on_caller.
      std::lock_guard<std::mutex> hold(mu);
      runs[i]++;
      if (std::this_thread::get_id() == caller) on_caller.insert(caller);
    });
    const std::string what = std::to_string(c.bodies) + " bodies, " + std::to_string(c.allowed) + " starts allowed";
    EXPECT_EQ(runs, std::vector<int>(c.bodies, 1)) << what;
    EXPECT_EQ(refuse.refused(), c.refused) << what;
    EXPECT_EQ(!on_caller.empty(), c.any_on_caller) << what;
  }
}

}  // namespace
}  // namespace pelk::platform
