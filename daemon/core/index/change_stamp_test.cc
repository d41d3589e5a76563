// Where an index stands as one connection sees it: what moves the stamp and what leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "daemon/core/index/change_stamp.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;

// Each case takes one look at the watched connection, runs its act, looks again, and compares
// whether the two stamps differ with what the case expects.
TEST(ChangeStamp, OnlyAChangeOfTheIndexMovesIt) {
  struct Case {
    const char* what;
    std::function<void(Index& watched, Index& other)> act;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Index&, Index&) {}, false},
      {"reads on both connections",
       [](Index& w, Index& o) {
         // Counting rows takes only read locks: neither connection's count of changed rows nor the
         // data version seen by the other one moves.
         exec(w.conn(), "SELECT count(*) FROM files");
         exec(o.conn(), "SELECT count(*) FROM objects");
       },
       false},
      {"another connection's commit", [](Index&, Index& o) { ASSERT_TRUE(o.create_file(0, "a").ok()); }, true},
      {"the watched connection's own write", [](Index& w, Index&) { ASSERT_TRUE(w.create_file(0, "b").ok()); }, true},
      {"a write rolled back",
       [](Index& w, Index&) {
         // SQLite's running total of changed rows is not taken back by a rollback, so the inserted
         // row still counts in the stamp's own part, although no other connection ever sees it and
         // the schema stays as it was.
         exec(w.conn(), "BEGIN");
         exec(w.conn(), "INSERT INTO objects (hash, len, resident) VALUES (zeroblob(32), 100, 1)");
         exec(w.conn(), "ROLLBACK");
       },
       true},
      {"another connection's change of the schema",
       [](Index&, Index& o) { exec(o.conn(), "CREATE TABLE aside (x INTEGER)"); }, true},
      {"the watched connection's own change of the schema",
       [](Index& w, Index&) { exec(w.conn(), "CREATE TABLE aside_too (x INTEGER)"); }, true},
  };
  for (const Case& c : cases) {
    // A new drive for each case keeps one case's tables and files from showing up in the next
    // one's stamps.
    Drive d;
    Index watched = d.open();
    Index other = d.open();
    auto before = index::change_stamp(watched);
    ASSERT_TRUE(before.ok()) << before.error().display();
    c.act(watched, other);
    auto after = index::change_stamp(watched);
    ASSERT_TRUE(after.ok()) << after.error().display();
    EXPECT_EQ(*after != *before, c.moves) << c.what;
    auto again = index::change_stamp(watched);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *after) << c.what << ": a look moved it";
  }
}

}  // namespace
}  // namespace pelk::index
