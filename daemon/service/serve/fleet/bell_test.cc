/*
 * Checks the count handshake behind the bell: a waiter compares the current count with one it read
 * earlier, so a ring counts even when it came before the wait.
 */
#include "daemon/service/serve/fleet/bell.h"

#include <gtest/gtest.h>

#include <thread>

namespace pelk::service {
namespace {

using Clock = Bell::Clock;

TEST(Bell, AWaitEndsAtItsTimeOrAtARingPastWhatTheWaiterHadSeen) {
  Bell bell;
  const uint64_t seen = bell.rings();
  EXPECT_EQ(bell.wait(seen, Clock::now() - std::chrono::seconds(1)), seen) << "a time already past ends it unrung";
  bell.ring();
  EXPECT_EQ(bell.wait(seen, Clock::now() + std::chrono::hours(1)), seen + 1)
      << "a ring between the waiter's step and its wait is not lost";
}

TEST(Bell, ARingFromAnotherThreadWakesEveryWaiter) {
  Bell bell;
  const uint64_t seen = bell.rings();
  uint64_t a = seen, b = seen;
  std::thread first([&] { a = bell.wait(seen, Clock::now() + std::chrono::hours(1)); });
  std::thread second([&] { b = bell.wait(seen, Clock::now() + std::chrono::hours(1)); });
  // Either thread may not be waiting yet; both still return, because the count already differs
  // from `seen`.
  bell.ring();
  first.join();
  second.join();
  EXPECT_EQ(a, seen + 1);
  EXPECT_EQ(b, seen + 1);
}

}  // namespace
}  // namespace pelk::service
