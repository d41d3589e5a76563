// When the module starts pelk-finder, over requests and deaths on a test clock.
#include "extensions/finder/nautilus/launch_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LaunchPolicy, StartsOnceAndRestartsAtTheNextRequestAtMostEvery5s) {
  // One event: a request at `at_ms` (expecting a start or not), or the child dying.
  struct Event {
    bool death;
    gint64 at_ms;
    bool starts;
  };
  auto request = [](gint64 at_ms, bool starts) { return Event{false, at_ms, starts}; };
  const Event died{true, 0, false};
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"the first request starts it, later ones use the running child",
       {request(0, true), request(10, false), request(60000, false)}},
      {"a death alone starts nothing; the next request does", {request(0, true), died, request(60000, true)}},
      {"a child dying at once is not started again before 5 s have passed since its start",
       {request(0, true), died, request(100, false), request(4999, false), request(5000, true),
        request(5001, false)}},
      {"a child that ran long is restarted at the very next request",
       {request(0, true), request(3000, false), died, request(90000, true)}},
      {"a start that failed counts as a start", {request(7000, true), died, request(8000, false), request(12000, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelkLaunchPolicy policy = PELK_LAUNCH_POLICY_INIT;
    for (size_t i = 0; i < c.events.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i));
      const Event& e = c.events[i];
      if (e.death)
        pelk_launch_policy_died(&policy);
      else
        EXPECT_EQ(pelk_launch_policy_request(&policy, e.at_ms * 1000) != FALSE, e.starts);
    }
  }
}

// Put off (the account's own copy while no drive is mounted): no start, looked at again 1 s later.
TEST(LaunchPolicy, AStartPutOffIsNoStartAndIsLookedAtAgainASecondLater) {
  PelkLaunchPolicy policy = PELK_LAUNCH_POLICY_INIT;
  ASSERT_TRUE(pelk_launch_policy_due(&policy, 0));
  pelk_launch_policy_put_off(&policy, 0);
  EXPECT_FALSE(pelk_launch_policy_due(&policy, 999 * 1000));
  ASSERT_TRUE(pelk_launch_policy_due(&policy, 1000 * 1000));
  pelk_launch_policy_put_off(&policy, 1000 * 1000);
  // The drive is there at 2.5 s: started then, not 5 s after a start that never was.
  ASSERT_TRUE(pelk_launch_policy_due(&policy, 2500 * 1000));
  pelk_launch_policy_started(&policy, 2500 * 1000);
  EXPECT_FALSE(pelk_launch_policy_due(&policy, 3000 * 1000));
  pelk_launch_policy_died(&policy);
  // A death keeps the spacing from the real start.
  EXPECT_FALSE(pelk_launch_policy_due(&policy, 7499 * 1000));
  EXPECT_TRUE(pelk_launch_policy_due(&policy, 7500 * 1000));
}

}  // namespace
