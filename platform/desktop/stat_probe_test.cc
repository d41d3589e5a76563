/*
 * Checks the probe with the real stat program on a path that doesn't exist, with scripted clock
 * readings for an exact duration, and with a program that can't be spawned.
 */
#include "platform/desktop/stat_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::desktop {
namespace {

TEST(StatProbe, AnswersTheElapsedTimeEvenWhenTheLookupFails) {
  auto real = statProbe("/no/such/folder/.pelk-probe");
  ASSERT_TRUE(std::holds_alternative<int64_t>(real));
  EXPECT_GE(std::get<int64_t>(real), 0);

  // One reading is taken before the spawn and one after the wait. They lie 2'500'999 ns apart,
  // which truncates to 2500; a third reading would run past the vector.
  std::vector<int64_t> readings = {7'000'000, 9'500'999};
  size_t next = 0;
  auto clock = [&] { return readings[next++]; };
  auto timed = statProbeWith("/usr/bin/stat", "/no/such/name", clock);
  ASSERT_TRUE(std::holds_alternative<int64_t>(timed));
  EXPECT_EQ(std::get<int64_t>(timed), 2500);  // whole microseconds
}

TEST(StatProbe, AProgramThatCannotStartAnswersWhy) {
  auto got = statProbeWith("/no/such/stat", "/tmp", [] { return int64_t{0}; });
  ASSERT_TRUE(std::holds_alternative<std::string>(got));
  EXPECT_EQ(std::get<std::string>(got), "No such file or directory");
}

}  // namespace
}  // namespace pelk::desktop
