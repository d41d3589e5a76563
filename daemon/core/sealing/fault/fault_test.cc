/*
 * Checks the start-up switch against a table of set and absent variables, each row run with bench
 * mode off and on.
 */
#include "daemon/core/sealing/fault/fault.h"

#include <gtest/gtest.h>

namespace pelk::fault {
namespace {

TEST(FaultSwitch, WarnsOnceWhenEitherVariableIsSetAndArmsNothing) {
  struct Case {
    std::optional<std::string> fault, trace;
    bool warns;
  };
  // The empty-string row counts as set, because presence is tested rather than content. Two
  // present variables still give a single line.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, false},
      {"store.rename:1", std::nullopt, true},
      {"", std::nullopt, true},
      {std::nullopt, "1", true},
      {"x", "y", true},
  };
  for (const auto& c : cases) {
    for (bool bench : {false, true}) {
      auto lines = arm(bench, c.fault, c.trace);
      if (c.warns) {
        EXPECT_EQ(lines, std::vector<std::string>{
                             "PELKOS_TEST_FAULT is set and IGNORED: fault points are compiled out of release builds"});
      } else {
        EXPECT_TRUE(lines.empty());
      }
    }
  }
}

}  // namespace
}  // namespace pelk::fault
