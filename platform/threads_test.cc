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

// Every body runs exactly once, whether its thread starts or not: the last one, and every one
// refused a thread, on the caller.
TEST(RunOnThreads, EveryBodyRunsOnceAndRefusedOnesRunOnTheCaller) {
  for (size_t allowed : {size_t{7}, size_t{3}, size_t{0}}) {
    testing::RefusedThreadStarts refuse(allowed);
    std::mutex mu;
    std::vector<int> runs(8, 0);
    std::vector<size_t> on_caller;
    const std::thread::id caller = std::this_thread::get_id();
    run_on_threads(runs.size(), [&](size_t i) {
      std::lock_guard<std::mutex> hold(mu);
      runs[i]++;
      if (std::this_thread::get_id() == caller) on_caller.push_back(i);
    });
    EXPECT_EQ(runs, std::vector<int>(8, 1)) << allowed << " starts allowed";
    EXPECT_EQ(refuse.refused(), 7 - allowed) << allowed << " starts allowed";
    ASSERT_EQ(on_caller.size(), 8 - allowed) << allowed << " starts allowed";
    EXPECT_EQ(on_caller.front(), 7u) << "the last body runs on the caller first";
  }
  size_t ran = 0;
  run_on_threads(0, [&](size_t) { ++ran; });
  EXPECT_EQ(ran, 0u);
}

}  // namespace
}  // namespace pelk::platform
