#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
}  // namespace pelk::platform
