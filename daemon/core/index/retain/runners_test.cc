// The two runners of changes that must survive a power cut once acknowledged, on a real index file:
// what they leave behind when the change, the commit or the flush fails, and how often they flush.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"
#include "platform/fault_point.h"

namespace pelk::retain {
namespace {

using index::IndexError;
using index::IndexResult;
using index::test::int_of;

// Answers the synchronous level in force while the change runs (in SQLite 1 is NORMAL and 2 is
// FULL), so a caller can see which level its runner used. The name comes from the id: 5 becomes
// "f5".
IndexResult<int64_t> insert_file(sql::Conn& c, int64_t id, int64_t parent = 0) {
  PELK_TRY(c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, ?2, ?3, 0, 0)", id, parent,
                 "f" + std::to_string(id)));
  return c.query_int("PRAGMA synchronous").value().value_or(-1);
}

// A change whose row breaks a foreign key only when the transaction commits, so COMMIT fails.
IndexResult<int64_t> insert_orphan_checked_at_commit(sql::Conn& c, int64_t id) {
  // SQLite clears this setting at each COMMIT or ROLLBACK, so it has to be set inside the runner's
  // transaction. Without it the INSERT itself would fail on the absent parent 999 and the commit
  // would never be reached.
  PELK_TRY(c.exec("PRAGMA defer_foreign_keys = ON"));
  return insert_file(c, id, 999);
}

// The change succeeds and only COMMIT fails. SQLite leaves the transaction open after such a
// failure, so `full` must roll back itself, and do so before it restores the level, which cannot
// change inside a transaction.
TEST(FullRunner, AFailedCommitRollsBackAndPutsNormalBack) {
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  auto r = full(c, "a clone", [](sql::Conn& conn) { return insert_orphan_checked_at_commit(conn, 5); });
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().display().find("FOREIGN KEY constraint failed"), std::string::npos) << r.error().display();
  EXPECT_TRUE(c.autocommit());
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id = 5"), 0);
  // 1 is NORMAL.
  EXPECT_EQ(int_of(c, "PRAGMA synchronous"), 1);
}

TEST(FullRunner, InsideACallersTransactionItRunsNothingAndLeavesThatTransactionAlone) {
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  ASSERT_TRUE(c.begin().ok());
  ASSERT_TRUE(insert_file(c, 7).ok());
  bool ran = false;
  auto r = full(c, "a copy", [&](sql::Conn& conn) {
    ran = true;
    return insert_file(conn, 8);
  });
  ASSERT_FALSE(r.ok());  // synchronous cannot change inside a transaction
  EXPECT_FALSE(ran);
  // Autocommit still off means the caller's transaction is open and can commit normally below.
  EXPECT_FALSE(c.autocommit());
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id = 7"), 1);
  ASSERT_TRUE(c.commit().ok());
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id IN (7, 8)"), 1);
}

// Each case ends in a different exit of `durably`: after the commit, after a failed change, and
// after a failed commit.
TEST(DurablyRunner, FlushesTheWalOnceAfterACommitAndNeverAfterAFailure) {
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  struct Case {
    const char* what;
    std::function<IndexResult<int64_t>(sql::Conn&)> change;
    bool commits;
  } cases[] = {
      {"a change that commits", [](sql::Conn& conn) { return insert_file(conn, 10); }, true},
      {"a change that fails",
       [](sql::Conn& conn) -> IndexResult<int64_t> {
         // Writes a row before failing, so the rollback has something to undo.
         PELK_TRY(insert_file(conn, 11));
         return Err(IndexError::NotEmpty{"/x"});
       },
       false},
      {"a commit that fails", [](sql::Conn& conn) { return insert_orphan_checked_at_commit(conn, 12); }, false},
  };
  for (const Case& k : cases) {
    // Counting starts afresh for each case, so the flush count belongs to that case alone.
    fault::start_counting();
    auto r = durably(c, "a rename", k.change);
    uint64_t flushes = fault::counts()["index.wal_flushed"];
    fault::disarm();
    EXPECT_EQ(flushes, k.commits ? 1u : 0u) << k.what;
    EXPECT_EQ(r.ok(), k.commits) << k.what;
    if (r.ok()) {
      EXPECT_EQ(*r, 1) << k.what << ": synchronous stays NORMAL";
    } else {
      // OpUnknown is kept for a change that committed but could not be flushed; these two failures
      // left nothing committed.
      EXPECT_FALSE(r.error().is<IndexError::OpUnknown>()) << k.what;
    }
    EXPECT_TRUE(c.autocommit()) << k.what;
  }
  EXPECT_EQ(int_of(c, "SELECT group_concat(id) FROM files WHERE id >= 10"), 10);
  EXPECT_EQ(int_of(c, "PRAGMA synchronous"), 1);
}

}  // namespace
}  // namespace pelk::retain
