// The owed tracker's reports: the first at once, then at intervals doubling from 2 s up to 60 s.
#include "daemon/service/write/upload/owed.h"

#include <gtest/gtest.h>

namespace pelk::service::upload {
namespace {

TEST(Owed, ReportsComeAtIntervalsDoublingFromTwoToSixtySeconds) {
  struct Look {
    int64_t at;  // seconds
    bool due;
  };
  const Look looks[] = {{0, true},    {1, false},  {2, true},   {5, false},   {6, true},
                        {13, false},  {14, true},  {30, true},  {61, false},  {62, true},
                        {121, false}, {122, true}, {182, true}, {241, false}, {242, true}};
  const Instant t0{std::chrono::hours(1)};
  Owed owed;
  for (const Look& look : looks) {
    EXPECT_EQ(owed.due(t0 + std::chrono::seconds(look.at)), look.due) << "at " << look.at << " s";
  }
  owed.reset();
  EXPECT_TRUE(owed.due(t0 + std::chrono::seconds(243))) << "a reset starts over";
  EXPECT_FALSE(owed.due(t0 + std::chrono::seconds(244)));
}

}  // namespace
}  // namespace pelk::service::upload
