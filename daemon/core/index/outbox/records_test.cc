// The outbox's own records: op ids, the packs text, and marking staged packs promoted on a real
// index file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/outbox/op_id.h"
#include "daemon/core/index/outbox/packs_text.h"
#include "daemon/core/index/outbox/promoted.h"
#include "daemon/core/index/test_support.h"

namespace pelk::outbox {
namespace {

using index::test::exec;
using index::test::int_of;
using index::test::text_of;

TEST(OpIds, AreVersion4UuidsInTheirUsualTextForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; i++) {
    const std::string id = mint_op_id();
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t at = 0; at < id.size(); at++) {
      if (at == 8 || at == 13 || at == 18 || at == 23) {
        EXPECT_EQ(id[at], '-') << id;
      } else {
        EXPECT_TRUE((id[at] >= '0' && id[at] <= '9') || (id[at] >= 'a' && id[at] <= 'f')) << id;
      }
    }
    EXPECT_EQ(id[14], '4') << id;                                     // the version nibble
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // variant bits 10
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(PacksText, WritesRangesPerPackAndReadsThemBack) {
  const std::vector<std::string> packs{"c/s/p/one", "c/s/p/two"};
  const std::vector<std::vector<Range>> ranges{{{0, 10}, {20, 5}}, {{0, 7}}};
  const std::string text = packs_text(packs, ranges);
  EXPECT_EQ(text, "c/s/p/one 0:10,20:5\nc/s/p/two 0:7");
  EXPECT_EQ(packs_of(text), (PackList{packs, ranges}));

  // Without ranges, or with an empty list for a pack, a line is the name alone.
  EXPECT_EQ(packs_text(packs, {}), "c/s/p/one\nc/s/p/two");
  EXPECT_EQ(packs_text(packs, {{{1, 2}}, {}}), "c/s/p/one 1:2\nc/s/p/two");
  EXPECT_EQ(packs_text({}, {}), "");
}

TEST(PacksText, ReadingSkipsWhatDoesNotReadAndKeepsRangesForAllOrNone) {
  using R = std::vector<std::vector<Range>>;
  struct Case {
    std::string text;
    std::vector<std::string> packs;
    R ranges;
  } cases[] = {
      {"", {}, {}},
      {"a 0:10,x:5,+20:5\nb 0:7", {"a", "b"}, R{{{0, 10}, {20, 5}}, {{0, 7}}}},
      {"\na 1:2\n\nb 3:4\n", {"a", "b"}, R{{{1, 2}}, {{3, 4}}}},
      // Halves split at the first ":"; signs other than a leading "+", blanks and overflow do not read.
      {"a 1:2:3,-1:2,1: 2,:4,18446744073709551616:1,18446744073709551615:0", {"a"},
       R{{{18446744073709551615u, 0}}}},
      // A pack with no readable item takes every pack's ranges with it.
      {"a 0:10\nb x:y", {"a", "b"}, {}},
      {"a 0:10\nb", {"a", "b"}, {}},
      {"a 0:10\nb ", {"a", "b"}, {}},
      {"a\nb", {"a", "b"}, {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(packs_of(k.text), (PackList{k.packs, k.ranges})) << k.text;
  }
}

TEST(MarkPromoted, PromotesStagedPacksByTheirCommittedName) {
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  const std::string n1(64, '1'), n2(64, '2'), n3(64, '3');
  exec(c, "INSERT INTO staged_packs (okey, promoted) VALUES "
          "('drv/sub/c/s/p/" + n1 + "', 0), ('c/s/p/" + n2 + "', 0), ('drv/c/s/p/" + n3 + "', 0), "
          "('drv/c/t/p/" + n1 + "', 0)");
  const auto staged = [&] {
    return text_of(c, "SELECT group_concat(okey || '=' || promoted, ' ') "
                      "FROM (SELECT * FROM staged_packs ORDER BY okey)");
  };

  // A key is compared from its first "/c/" on; a key with none is compared whole.
  ASSERT_TRUE(mark_promoted(c, {"c/s/p/" + n1, "c/s/p/" + n2, "c/s/p/" + n1}).ok());
  EXPECT_EQ(staged(), "c/s/p/" + n2 + "=1 drv/c/s/p/" + n3 + "=0 drv/c/t/p/" + n1 + "=0 drv/sub/c/s/p/" + n1 + "=1");

  // Names of an earlier call are not kept for the next one.
  ASSERT_TRUE(mark_promoted(c, {"c/t/p/" + n1}).ok());
  EXPECT_EQ(staged(), "c/s/p/" + n2 + "=1 drv/c/s/p/" + n3 + "=0 drv/c/t/p/" + n1 + "=1 drv/sub/c/s/p/" + n1 + "=1");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM temp.promoting"), 0);
}

}  // namespace
}  // namespace pelk::outbox
