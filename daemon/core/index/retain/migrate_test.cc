// The retention store's migration at index open: what a fresh index gets, what an up-to-date one
// costs (nothing written), how rows from before retention numbers are numbered, and an open killed
// part-way through the migration.
#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"
#include "testing/crash.h"

namespace pelk::retain {
namespace {

using index::test::Drive;
using index::test::exec;
using index::test::int_of;
using index::test::text_of;

// Types sort in descending order, which puts tables before indexes, and names ascend within a
// type, so the whole store compares as one string. The sqlite_% filter drops the indexes SQLite
// makes by itself.
std::string store_objects(sql::Conn& c) {
  return text_of(c, "SELECT group_concat(type || ' ' || name, ', ') FROM (SELECT type, name FROM sqlite_master "
                    "WHERE tbl_name IN ('retained', 'retain_seq', 'restored') AND name NOT LIKE 'sqlite_%' "
                    "ORDER BY type DESC, name)");
}

TEST(RetentionMigration, AFreshIndexGetsTheWholeStoreAndAReopenWritesNothing) {
  Drive d;
  {
    index::Index ix = d.open();
    sql::Conn& c = ix.conn();
    EXPECT_EQ(store_objects(c),
              "table restored, table retain_seq, table retained, index retained_by_at, index retained_by_event, "
              "index retained_by_fork, index retained_by_replaced, index retained_by_slot, index retained_by_top, "
              "index retained_expiry");
    EXPECT_EQ(text_of(c, "SELECT group_concat(only || ',' || next) FROM retain_seq"), "0,1");
    EXPECT_TRUE(migrated(c).value());
    // Taking a number moves the counter, so it is done in a transaction that is rolled back: the
    // reopen further down then starts from an untouched store.
    ASSERT_TRUE(c.begin().ok());
    EXPECT_EQ(next_seq(c).value(), 1);
    c.rollback();

    // SQLite counts the rows changed over this connection's whole life, including those rolled
    // back above, so only the difference across the second migrate means anything.
    int64_t before = sqlite3_total_changes64(c.raw());
    ASSERT_TRUE(migrate(c).ok());
    EXPECT_EQ(sqlite3_total_changes64(c.raw()), before);
  }
  // A whole reopen commits nothing to the file either: another connection sees no new version.
  sql::Conn watcher = d.raw();
  // data_version moves only when some other connection commits, and values read on two connections
  // cannot be compared. The watcher therefore stays open across the reopen and makes both readings
  // itself.
  int64_t version = int_of(watcher, "PRAGMA data_version");
  { index::Index again = d.open(); }
  EXPECT_EQ(int_of(watcher, "PRAGMA data_version"), version);
}

TEST(RetentionMigration, RowsWithoutEpochsAreNumberedInOrderAfterTheAdoptedOrphans) {
  Drive d;
  {
    index::Index ix = d.open();
    sql::Conn& c = ix.conn();
    // File 4 is displaced but has no retained row, which makes it the orphan. The other three
    // share one time and are inserted as 9, 7, 6, so numbering by insertion would show up as a
    // wrong result. From 40, the four rows take 40 to 43 and leave the counter at 44.
    exec(c, "INSERT INTO files (id, parent, name, size, displaced) VALUES (4, 0, 'orphan', 1, 1000), "
            "(7, 0, 'b', 1, 5), (6, 0, 'a', 1, 5), (9, 0, 'c', 1, 5);"
            "INSERT INTO retained (id, at, expires, reason, actor, path) VALUES "
            "(9, 5000, 9, 1, 'x', '/c'), (7, 5000, 9, 1, 'x', '/b'), (6, 5000, 9, 1, 'x', '/a');"
            "UPDATE retain_seq SET next = 40;");
  }
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  // The orphan is adopted first (step before the numbering), then the rows in the order read.
  EXPECT_EQ(text_of(c, "SELECT group_concat(id || ':' || epoch, ' ') FROM (SELECT * FROM retained ORDER BY id)"),
            "4:40 6:41 7:42 9:43");
  EXPECT_EQ(int_of(c, "SELECT next FROM retain_seq"), 44);
  EXPECT_TRUE(migrated(c).value());
}

TEST(RetentionMigration, ForkEpochIsLeftEmptyForAnEqualEpochOrAMissingForkedRow) {
  Drive d;
  { index::Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    // The table is rebuilt without a fork_epoch column, so the next open has to add the column as
    // well as fill it for rows that already have epochs.
    exec(c, "DROP TABLE retained;"
            "CREATE TABLE retained (id INTEGER PRIMARY KEY, top INTEGER, at INTEGER NOT NULL, expires INTEGER NOT NULL, "
            "reason INTEGER NOT NULL, actor TEXT NOT NULL, path TEXT NOT NULL, replaced_by INTEGER, conflict INTEGER NOT "
            "NULL DEFAULT 0, copy INTEGER, epoch INTEGER NOT NULL DEFAULT 0, event INTEGER, del_parent INTEGER, "
            "del_name TEXT, fork_of INTEGER);"
            "INSERT INTO files (id, parent, name, size, displaced) VALUES (3, 0, 'a', 1, 5), (4, 0, 'b', 1, 5), "
            "(5, 0, 'c', 1, 5), (6, 0, 'd', 1, 5);"
            "INSERT INTO retained (id, at, expires, reason, actor, path, epoch, fork_of) VALUES "
            "(3, 5000, 9, 1, 'x', '/a', 10, NULL), (4, 5000, 9, 1, 'x', '/b', 10, 3), (5, 5000, 9, 1, 'x', '/c', 11, 3), "
            "(6, 5000, 9, 1, 'x', '/d', 12, 77);");
  }
  index::Index ix = d.open();
  // Item 5 (epoch 11) forked from item 3 (epoch 10) and gets 10, the epoch of the row it names.
  // Item 4 has the same epoch as item 3, item 6 names 77, which has no row, and item 3 forked from
  // nothing, so these stay NULL.
  EXPECT_EQ(text_of(ix.conn(), "SELECT group_concat(id || ':' || quote(fork_epoch), ' ') FROM "
                               "(SELECT * FROM retained ORDER BY id)"),
            "3:NULL 4:NULL 5:10 6:NULL");
}

TEST(RetentionMigration, AnOpenKilledPartWayLeavesAStoreTheNextOpenCompletes) {
  Drive d;
  { index::Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    // Without its counter table the store is incomplete, and the displaced file gives the
    // migration a row to adopt before the kill.
    exec(c, "DROP TABLE retain_seq;"
            "INSERT INTO files (id, parent, name, size, displaced) VALUES (4, 0, 'orphan', 1, 1000);");
  }
  // The open runs in a child process because a kill skips destructors and rollback code: what the
  // next connection finds is only what SQLite had committed.
  auto end = testing::run_child([&] { (void)index::Index::open(d.path); },
                                testing::FaultArm{"retain.migration.adopted", 1, fault::Action::kill});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  {
    // Nothing of the migration was committed.
    sql::Conn c = d.raw();
    // This is read over a raw connection, since opening the index would complete the migration and
    // hide what the kill left.
    EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'retain_seq'"), 0);
    EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained"), 0);
  }
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  EXPECT_TRUE(migrated(c).value());
  // The file's displaced time is in seconds and the retained time in milliseconds, so 1000 becomes
  // 1000000. The recreated counter starts at 1, which the orphan takes, leaving 2 as the next
  // number.
  EXPECT_EQ(text_of(c, "SELECT id || ' ' || at || ' ' || epoch || ' ' || actor FROM retained"),
            "4 1000000 1 unknown (displaced before retention)");
  EXPECT_EQ(int_of(c, "SELECT next FROM retain_seq"), 2);
}

}  // namespace
}  // namespace pelk::retain
