// The change journal's cursor rules on a real index file.
#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/test_support.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;

journal::Page page_of(const IndexResult<journal::Changes>& r) {
  EXPECT_TRUE(r.ok()) << r.error().display();
  EXPECT_TRUE(std::holds_alternative<journal::Page>(*r)) << "expired";
  if (!r.ok() || !std::holds_alternative<journal::Page>(*r)) return {};
  return std::get<journal::Page>(*r);
}

// A failed read does not count as expired, so a database error cannot pass for an expired cursor
// in the tests below.
bool expired(const IndexResult<journal::Changes>& r) {
  return r.ok() && std::holds_alternative<journal::Expired>(*r);
}

// Runs `n` journal rows through the real triggers: n renames of one item.
void record_changes(sql::Conn& c, int64_t id, int n) {
  // One transaction around the loop commits the n updates together, sparing a commit per row.
  exec(c, "BEGIN");
  auto s = c.prepare("UPDATE files SET size = size + 1 WHERE id = ?1");
  ASSERT_TRUE(s.ok());
  for (int i = 0; i < n; ++i) {
    s->bind(1, id);
    ASSERT_TRUE(s->run().ok());
    // SQLite refuses to bind a statement that has run and not been reset, so the next round
    // depends on this.
    s->reset();
  }
  exec(c, "COMMIT");
}

TEST(Journal, FreshIndexAnswersTheAnchorOnly) {
  Drive d;
  Index ix = d.open();
  auto [epoch, head] = ix.journal_anchor().value();
  EXPECT_NE(epoch, 0u);
  EXPECT_EQ(head, 0u);
  const journal::Page p = page_of(ix.changes_since(epoch, 0, 10));
  EXPECT_TRUE(p.items.empty());
  EXPECT_FALSE(p.more);
  // With the head at 0, cursor 1 lies past every change handed out, and a cursor of another epoch
  // cannot be placed at all; both expire.
  EXPECT_TRUE(expired(ix.changes_since(epoch, 1, 10)));
  EXPECT_TRUE(expired(ix.changes_since(epoch + 1, 0, 10)));
  // With the epoch row gone no cursor can be judged, and the answer must be an error rather than
  // Expired.
  exec(ix.conn(), "DELETE FROM ns_epoch");
  auto broken = ix.changes_since(epoch, 0, 10);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().is<IndexError::Db>());
}

TEST(Journal, TrimmedJournalKeepsTheNewest100000Rows) {
  Drive d;
  Index ix = d.open();
  int64_t f = ix.create_file(0, "f").value();  // seq 1
  record_changes(ix.conn(), f, 100004);          // seqs 2 to 100005
  auto [epoch, head] = ix.journal_anchor().value();
  // One create and 100004 updates make 100005 rows, of which 6 to 100005 remain. Cursor 5 is thus
  // the oldest that can be served, since its next row is 6.
  ASSERT_EQ(head, 100005u);
  const journal::Page p = page_of(ix.changes_since(epoch, 5, 3));
  EXPECT_EQ(p.seq, 8u);  // rows 6, 7, 8
  EXPECT_TRUE(p.more);
  ASSERT_EQ(p.items.size(), 1u);  // one item, listed once
  EXPECT_EQ(p.items[0].first, f);
  ASSERT_TRUE(p.items[0].second.has_value());
  // The entry shows the item as it stands now, after all 100004 increments, not as it stood at row
  // 8.
  EXPECT_EQ(p.items[0].second->first.size, 100004);
  // Cursor 4 would need row 5, which is trimmed; the answer carries the anchor to continue from.
  auto old = ix.changes_since(epoch, 4, 3);
  ASSERT_TRUE(expired(old));
  EXPECT_EQ(std::get<journal::Expired>(*old).seq, 100005u);
  EXPECT_EQ(std::get<journal::Expired>(*old).epoch, epoch);
  EXPECT_TRUE(expired(ix.changes_since(epoch, 100006, 3)));
  // A cursor equal to the head is still valid and has nothing after it.
  EXPECT_FALSE(page_of(ix.changes_since(epoch, 100005, 3)).more);
}

TEST(Journal, PagesLimitsAndLeavers) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  auto [epoch, start] = ix.journal_anchor().value();
  std::vector<int64_t> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(ix.create_file(0, "f" + std::to_string(i)).value());

  const journal::Page first = page_of(ix.changes_since(epoch, start, 10));
  EXPECT_EQ(first.items.size(), 10u);
  EXPECT_EQ(first.items.front().first, ids[0]);
  EXPECT_TRUE(first.more);
  const journal::Page second = page_of(ix.changes_since(epoch, first.seq, 10));
  // A create writes one row, so ten rows past the start the next item is the eleventh file.
  EXPECT_EQ(second.items.front().first, ids[10]);
  EXPECT_EQ(second.seq, first.seq + 10);

  // Limit 0 keeps the cursor and says more follow.
  const journal::Page none = page_of(ix.changes_since(epoch, start, 0));
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.seq, start);
  EXPECT_TRUE(none.more);

  // A deleted and a displaced item are listed without an entry; the root never; mtime and
  // stream changes add nothing.
  auto [unused, mark] = ix.journal_anchor().value();
  exec(c, "DELETE FROM files WHERE id = " + std::to_string(ids[0]));
  exec(c, "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(ids[1]));
  exec(c, "UPDATE files SET pinned = 1 WHERE id = " + std::to_string(ids[2]));
  exec(c, "UPDATE files SET name = 'renamed' WHERE id = " + std::to_string(ids[2]));
  exec(c, "UPDATE files SET size = 1 WHERE id = 0");
  ASSERT_TRUE(ix.set_mtime(ids[3], 5).ok());
  ASSERT_TRUE(ix.set_stream(ids[3], "s", std::vector<uint8_t>{1}).ok());
  const journal::Page p = page_of(ix.changes_since(epoch, mark, 100));
  // Five rows give three items: the pin and the rename of ids[2] fold into one, and the root's row
  // moves seq without being listed.
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(p.items[0].first, ids[0]);
  EXPECT_FALSE(p.items[0].second.has_value());
  EXPECT_EQ(p.items[1].first, ids[1]);
  EXPECT_FALSE(p.items[1].second.has_value());
  EXPECT_EQ(p.items[2].first, ids[2]);
  ASSERT_TRUE(p.items[2].second.has_value());
  EXPECT_EQ(p.items[2].second->first.name, "renamed");
  EXPECT_EQ(p.seq, mark + 5);  // delete, displace, pin, rename, the root's resize
}

}  // namespace
}  // namespace pelk::index
