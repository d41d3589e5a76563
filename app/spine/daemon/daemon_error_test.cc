// What a person reads of a daemon's refusal: its sentence without the failure stamp, and only a
// stamp of the daemon's own form is taken off.
#include <gtest/gtest.h>

#include "app/spine/daemon/daemon_error.h"

namespace pelk::app {
namespace {

TEST(FailureStamp, OnlyTheDaemonsOwnStampIsTakenOff) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a is kept offline because Film is [op ffde2c000000, class unclassified]", "a is kept offline because Film is"},
      {"no room [op 0123456789ab, class quota]", "no room"},
      {" [op 0123456789ab, class quota]", ""},
      {"nested [op 1] text [op 0123456789ab, class transport]", "nested [op 1] text"},
      {"no stamp", "no stamp"},
      {"a bracket [op here]", "a bracket [op here]"},
      {"not hex [op zz, class quota]", "not hex [op zz, class quota]"},
      {"not at the end [op 0123456789ab, class quota] more", "not at the end [op 0123456789ab, class quota] more"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutFailureStamp(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace pelk::app
