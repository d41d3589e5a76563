#include "platform/desktop/visible_scalars.h"

#include <gtest/gtest.h>

namespace pelk::desktop {
namespace {

TEST(VisibleScalars, ControlsBecomeTheReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"Work", "Work"},
      {"a\tb", "a\xEF\xBF\xBD" "b"},
      {"Evil\nfile:///etc Root", "Evil\xEF\xBF\xBD" "file:///etc Root"},
      {"x\r", "x\xEF\xBF\xBD"},
      {std::string("n\0l", 3), "n\xEF\xBF\xBDl"},
      {"del\x7F", "del\xEF\xBF\xBD"},
      // The C1 range (U+0085 here) and other scripts pass unchanged.
      {"a\xC2\x85" "b", "a\xC2\x85" "b"},
      {"Caf\xC3\xA9 \xE6\x97\xA5", "Caf\xC3\xA9 \xE6\x97\xA5"},
      // Ill-formed UTF-8 is repaired too.
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(visibleScalars(in), want) << in;
}

}  // namespace
}  // namespace pelk::desktop
