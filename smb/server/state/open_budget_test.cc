#include "smb/server/state/open_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <vector>

namespace pelk::smb {
namespace {

TEST(OpenBudgetTest, StaysBelowTheDescriptorLimitWithAQuarterKeptForSessionsOfFewOpens) {
  struct Case {
    size_t descriptors;
    size_t total;
    size_t for_many;
  } cases[] = {
      {20000, 19808, 14856},  // a room of 192 descriptors beside the opens
      {1024, 832, 624},
      {400, 300, 225},  // a small limit keeps a quarter of itself as the room
      {8, 6, 5},
  };
  for (const auto& c : cases) {
    OpenBudget budget(c.descriptors);
    EXPECT_EQ(budget.total(), c.total) << c.descriptors;
    EXPECT_EQ(budget.for_many(), c.for_many) << c.descriptors;
  }
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(OpenBudget::descriptor_limit(), now.rlim_cur);
}

// Busy sessions fill the budget up to the kept quarter and are refused there; a session of few
// opens still gets its opens out of that quarter, up to the whole budget; every open closed gives
// its place back.
TEST(OpenBudgetTest, SessionsOfManyOpensLeaveTheKeptQuarterToSessionsOfFew) {
  OpenBudget budget(400);
  std::vector<BoundedCount::Permit> held;
  for (size_t busy = 0;; ++busy) {
    auto permit = budget.try_take(OpenBudget::kFewOpens + busy);
    if (!permit) break;
    held.push_back(std::move(*permit));
  }
  EXPECT_EQ(held.size(), budget.for_many());
  EXPECT_FALSE(budget.try_take(OpenBudget::kFewOpens).has_value());

  size_t few = 0;
  while (auto permit = budget.try_take(few % OpenBudget::kFewOpens)) {
    held.push_back(std::move(*permit));
    ++few;
  }
  EXPECT_EQ(few, budget.total() - budget.for_many());
  EXPECT_EQ(budget.current(), budget.total());
  EXPECT_FALSE(budget.try_take(0).has_value());

  held.pop_back();
  EXPECT_TRUE(budget.try_take(0).has_value());
  EXPECT_FALSE(budget.try_take(OpenBudget::kFewOpens).has_value()) << "still above the busy sessions' share";
  held.clear();
  EXPECT_EQ(budget.current(), 0u);
  EXPECT_TRUE(budget.try_take(OpenBudget::kFewOpens).has_value());
}

}  // namespace
}  // namespace pelk::smb
