// Changes applied as another Mac's, on a real index file.
#include "daemon/core/publication/adopt/as_remote.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/key.h"
#include "daemon/core/index/test_support.h"

namespace pelk::outbox {
namespace {

using index::IndexResult;
using index::test::exec;
using index::test::int_of;
using index::test::text_of;

// A small tree: /Docs (folder 10) holding a.txt (11) and b.txt (12), /Music (folder 20) holding
// c.mp3 (21), and the file /loose (30). Times are far in the past; nothing is owed.
class RemoteApply : public ::testing::Test {
 protected:
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();

  void SetUp() override {
    exec(c,
         "INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES "
         "(10, 0, 'Docs', 1, 0, 1000, 'k10'), (11, 10, 'a.txt', 0, 5, 1000, 'k11'), "
         "(12, 10, 'b.txt', 0, 5, 1000, 'k12'), (20, 0, 'Music', 1, 0, 1000, 'k20'), "
         "(21, 20, 'c.mp3', 0, 5, 1000, 'k21'), (30, 0, 'loose', 0, 5, 1000, 'k30');"
         "UPDATE files SET mtime = 1000 WHERE id = 0;"
         "DELETE FROM manifest_dirty;");
  }

  // Runs the body in the context inside one transaction; commits when both succeed.
  template <class F>
  auto applied(F&& body) {
    EXPECT_TRUE(c.begin().ok());
    auto r = as_remote(c, std::forward<F>(body));
    if (r.ok()) {
      EXPECT_TRUE(c.commit().ok());
    } else {
      c.rollback();
    }
    return r;
  }

  int64_t mtime(int64_t id) { return int_of(c, "SELECT mtime FROM files WHERE id = " + std::to_string(id)); }
  bool owed(int64_t id) {
    return int_of(c, "SELECT COUNT(*) FROM manifest_dirty WHERE id = " + std::to_string(id)) == 1;
  }
  std::string kind(const std::string& key) {
    return text_of(c, "SELECT kind FROM publication WHERE public_id = '" + key + "'");
  }
  void publish(const std::string& key) {
    exec(c, "INSERT INTO publication (public_id, version, kind) VALUES ('" + key + "', 3, 'live')");
  }
  void pend(const std::string& key) {
    exec(c, "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
            "VALUES ('" + key + "', 'op-" + key + "', 3, 'live', 1, x'00', '')");
  }
  int64_t temp_triggers() {
    return int_of(c, "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'adopt_reshape%'");
  }
};

TEST_F(RemoteApply, OnlyRowsOwedBeforeOrOwedOnPurposeStayOwed) {
  exec(c, "UPDATE files SET size = 6 WHERE id = 11");  // this Mac's own edit, owed before
  ASSERT_TRUE(owed(11));
  exec(c, "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
          "VALUES (30, 'other', 0, 0, 0, 0)");
  auto r = applied([](sql::Conn& k) -> IndexResult<int> {
    for (int64_t id : {11, 12, 21, 30}) PELK_TRY(k.run("UPDATE files SET size = 9 WHERE id = ?1", id));
    PELK_TRY(k.run("INSERT INTO files (id, parent, name, dir, size) VALUES (40, 20, 'new.mp3', 0, 1)"));
    PELK_TRY(adopt::owe(k, 21));
    PELK_TRY(adopt::owe(k, 40));
    PELK_TRY(adopt::owe(k, 30));  // another Mac's placeholder is never this Mac's to publish
    return 7;
  });
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(*r, 7);
  EXPECT_TRUE(owed(11));
  EXPECT_FALSE(owed(12));
  EXPECT_TRUE(owed(21));
  EXPECT_TRUE(owed(40));
  EXPECT_FALSE(owed(30));
  EXPECT_EQ(int_of(c, "SELECT size FROM files WHERE id = 30"), 9);  // the placeholder could be changed
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
  EXPECT_EQ(temp_triggers(), 0);

  // Bodies of the older form declare owed ids in a list.
  auto older = applied([](sql::Conn& k, Owed& declared) -> IndexResult<void> {
    PELK_TRY(k.run("UPDATE files SET size = 8 WHERE id IN (12, 30)"));
    declared.push_back(12);
    return {};
  });
  ASSERT_TRUE(older.ok()) << older.error().display();
  EXPECT_TRUE(owed(12));
  EXPECT_FALSE(owed(30));
  // Outside the context the placeholder is held again, against every kind of edit.
  for (const char* edit : {"UPDATE files SET size = 1 WHERE id = 30", "UPDATE files SET name = 'x' WHERE id = 30",
                           "UPDATE files SET parent = 10 WHERE id = 30", "UPDATE files SET pinned = 1 WHERE id = 30",
                           "UPDATE files SET displaced = 1 WHERE id = 30", "DELETE FROM files WHERE id = 30"}) {
    EXPECT_EQ(index::test::failure_of(c, edit), "uploading-elsewhere") << edit;
  }
  EXPECT_EQ(int_of(c, "SELECT size FROM files WHERE id = 30"), 8);
}

TEST_F(RemoteApply, FoldersWhoseChildrenChangedMoveForward) {
  // A folder time ahead of the clock.
  exec(c, "UPDATE files SET mtime = 4102444800000 WHERE id = 20; DELETE FROM manifest_dirty;");
  index::test::HeldWallClock clock;
  auto r = applied([](sql::Conn& k) -> IndexResult<void> {
    PELK_TRY(k.run("UPDATE files SET name = 'renamed.txt' WHERE id = 11"));    // Docs renames a child
    PELK_TRY(k.run("UPDATE files SET size = 77, mtime = 5 WHERE id = 30"));    // content only: the root keeps its time
    PELK_TRY(k.run("DELETE FROM files WHERE id = 21"));                       // Music loses a child
    // A row filed under a file (as a damaged index may hold) raises no file's time.
    PELK_TRY(k.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (41, 12, 'odd', 0, 0, 0)"));
    return {};
  });
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(mtime(10), clock.now()) << "a folder behind the clock moves to now";
  EXPECT_EQ(mtime(20), 4102444800001) << "a folder ahead of the clock moves one millisecond";
  EXPECT_EQ(mtime(0), 1000);
  EXPECT_EQ(mtime(12), 1000);
  EXPECT_EQ(mtime(30), 5);
  // The raised folder times are not this Mac's changes to publish.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM manifest_dirty"), 0);
}

TEST_F(RemoteApply, PublicationsOrphanedByTheAppliedWorkBecomeTombstones) {
  for (const char* key : {"k11", "k12", "k21", "k30", "gone", "k20"}) publish(key);
  // "gone" has no file at all: it was an orphan before the context opened.
  pend("k21");
  exec(c, "UPDATE publication SET conflict = 2 WHERE public_id = 'k30'");
  auto r = applied([](sql::Conn& k) -> IndexResult<void> {
    PELK_TRY(k.run("UPDATE files SET displaced = 1 WHERE id IN (11, 12, 21, 30)"));
    PELK_TRY(adopt::mine(k, "k12"));
    return {};
  });
  ASSERT_TRUE(r.ok()) << r.error().display();
  struct Case {
    const char* key;
    const char* kind;
    const char* why;
  } cases[] = {
      {"k11", "tombstone", "orphaned by the applied delete"},
      {"k12", "live", "kept for this Mac's own tombstone"},
      {"k21", "live", "an op in flight"},
      {"k30", "live", "a lost race"},
      {"gone", "live", "orphaned before the context opened"},
      {"k20", "live", "its folder is still live"},
  };
  for (const Case& x : cases) EXPECT_EQ(kind(x.key), x.kind) << x.key << ": " << x.why;
}

TEST_F(RemoteApply, AFailedBodyLeavesNothingOnceRolledBack) {
  publish("k11");
  auto r = applied([](sql::Conn& k) -> IndexResult<int> {
    PELK_TRY(k.run("DELETE FROM files WHERE id = 11"));
    PELK_TRY(k.run("INSERT INTO no_such_table VALUES (1)"));
    return 1;
  });
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is<index::IndexError::Db>());
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id = 11"), 1);
  EXPECT_EQ(kind("k11"), "live");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
  EXPECT_EQ(temp_triggers(), 0);
  EXPECT_EQ(mtime(10), 1000);

  // Outside a transaction the context refuses to open: its row would be seen by every connection.
  bool ran = false;
  auto loose = as_remote(c, [&](sql::Conn&) -> IndexResult<void> {
    ran = true;
    return {};
  });
  ASSERT_FALSE(loose.ok());
  EXPECT_FALSE(ran);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
}

TEST_F(RemoteApply, PendingLocalWork) {
  exec(c, "UPDATE files SET size = 6 WHERE id = 11;"  // owed before the context
          "UPDATE files SET owed_bytes = 5 WHERE id = 21;");
  publish("k30");
  exec(c, "UPDATE publication SET conflict = 1 WHERE public_id = 'k30'");
  pend("k20");
  exec(c, "DELETE FROM manifest_dirty WHERE id IN (20, 21, 30)");
  auto r = applied([](sql::Conn& k) -> IndexResult<std::string> {
    PELK_TRY(k.run("UPDATE files SET size = 1 WHERE id = 12"));  // touched by the body only
    PELK_TRY(adopt::owe(k, 10));
    std::string seen;
    for (int64_t id : {11, 12, 10, 21, 20, 30, 999}) {
      PELK_ASSIGN(bool p, adopt::pending(k, id));
      seen += p ? '1' : '0';
    }
    return seen;
  });
  ASSERT_TRUE(r.ok()) << r.error().display();
  // owed before, body only, owed now, bytes to upload, op in flight, lost race, no row
  EXPECT_EQ(*r, "1011110");
}

}  // namespace
}  // namespace pelk::outbox
