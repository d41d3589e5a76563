// The make-online-only question's link, item by item.
#include "extensions/finder/core/online_only_question.h"

#include <gtest/gtest.h>

namespace pelk::finder {
namespace {

// Compares whole links, so parameter order is checked along with the values. The rows also
// separate an absent byte count from a count of 0, and allow a question with no names.
TEST(OnlineOnlyQuestion, ItemsInOrderEveryValueEncoded) {
  const std::string token = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
  struct Case {
    std::optional<uint64_t> bytes;
    std::vector<std::string> names;
    std::string url;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {"Day one.mov", "b.txt"},
       "pelkdrive://confirm-online-only?token=" + token + "&name=Day%20one.mov&name=b.txt"},
      {1048576, {"a"}, "pelkdrive://confirm-online-only?token=" + token + "&bytes=1048576&name=a"},
      {std::nullopt, {}, "pelkdrive://confirm-online-only?token=" + token},
      {0, {}, "pelkdrive://confirm-online-only?token=" + token + "&bytes=0"},
      // A name cannot end its own value or start another one.
      {std::nullopt, {"a&name=b", "50%+#1", "caf\xC3\xA9"},
       "pelkdrive://confirm-online-only?token=" + token + "&name=a%26name%3Db&name=50%25%2B%231&name=caf%C3%A9"},
  };
  // The token holds only letters, digits and dashes, which encoding leaves alone, so the expected
  // links can contain it verbatim.
  for (const Case& c : cases) EXPECT_EQ(confirmOnlineOnlyURL(token, c.bytes, c.names), c.url);
}

}  // namespace
}  // namespace pelk::finder
