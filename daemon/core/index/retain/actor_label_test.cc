// The actor label a retained row records: trimmed of Unicode white space, "unknown" when nothing is
// left.
#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"

namespace pelk::retain {
namespace {

using index::test::text_of;

TEST(RetainedActors, LabelsAreTrimmedOfUnicodeWhiteSpaceAndNeverEmpty) {
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  struct Case {
    std::string label, stored;
  } cases[] = {
      {"Studio Mac", "Studio Mac"},
      {" \t Studio Mac\n", "Studio Mac"},
      {"\xE3\x80\x80Studio Mac\xC2\xA0", "Studio Mac"},  // ideographic and no-break spaces
      {"\xC2\x85 x \xE2\x80\xA8", "x"},                   // next-line and line-separator
      {"\xC2 Mac", "\xC2 Mac"},  // a stray lead byte is kept, never read together with the blank after it
      {"   ", "unknown"},
      {"", "unknown"},
  };
  for (const Case& k : cases) {
    int64_t id = ix.create_file(0, "f").value();
    Actor actor;
    actor.label = k.label;
    ASSERT_TRUE(c.begin().ok());
    ASSERT_TRUE(retain(c, id, "/f", false, RetainReason::Deleted, actor, std::nullopt, std::nullopt, 1000).ok());
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(text_of(c, "SELECT actor FROM retained WHERE id = " + std::to_string(id)), k.stored) << k.label;
  }
}

}  // namespace
}  // namespace pelk::retain
