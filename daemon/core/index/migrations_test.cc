// Older indexes brought up to date: a small fixture of each older schema, ids kept; an open killed
// inside a migration leaves an index the next open finishes.
#include <gtest/gtest.h>

#include "daemon/core/index/migrations.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"
#include "platform/files.h"
#include "testing/crash.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::failure_of;
using test::int_of;
using test::text_of;

// The first layout: one row per file with its whole path, blocks attached by id.
constexpr const char* kFlat = R"sql(
CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL, pinned INTEGER NOT NULL DEFAULT 0);
CREATE TABLE objects (hash BLOB PRIMARY KEY, len INTEGER NOT NULL, resident INTEGER NOT NULL DEFAULT 0,
  last_used INTEGER NOT NULL DEFAULT 0, dirty_seq INTEGER) WITHOUT ROWID;
CREATE TABLE blocks (file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE, idx INTEGER NOT NULL,
  byte_offset INTEGER NOT NULL, hash BLOB NOT NULL REFERENCES objects(hash), PRIMARY KEY (file_id, idx)) WITHOUT ROWID;
INSERT INTO files (id, path, size, pinned) VALUES (3, '/a/b/c.mov', 10, 0), (5, '/a/d.mov', 20, 1), (7, '//odd//name', 1, 0);
INSERT INTO objects (hash, len, resident) VALUES (zeroblob(32), 10, 1);
INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (3, 0, 0, zeroblob(32)), (5, 0, 0, zeroblob(32)), (5, 1, 10, zeroblob(32));
)sql";

// The first tree layout, before rows could be displaced.
constexpr const char* kTree = R"sql(
CREATE TABLE files (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  name TEXT NOT NULL, dir INTEGER NOT NULL DEFAULT 0, size INTEGER NOT NULL, pinned INTEGER NOT NULL DEFAULT 0,
  UNIQUE (parent, name));
CREATE TABLE objects (hash BLOB PRIMARY KEY, len INTEGER NOT NULL, resident INTEGER NOT NULL DEFAULT 0,
  last_used INTEGER NOT NULL DEFAULT 0, dirty_seq INTEGER) WITHOUT ROWID;
CREATE TABLE blocks (file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE, idx INTEGER NOT NULL,
  byte_offset INTEGER NOT NULL, hash BLOB NOT NULL REFERENCES objects(hash), PRIMARY KEY (file_id, idx)) WITHOUT ROWID;
INSERT INTO files (id, parent, name, dir, size) VALUES (0, 0, '', 1, 0), (4, 0, 'Projects', 1, 0), (9, 4, 'cut.prproj', 0, 5);
INSERT INTO objects (hash, len, dirty_seq) VALUES (zeroblob(32), 5, 1);
INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (9, 0, 0, zeroblob(32));
)sql";

// Writes the old schema through a bare connection, so no migration runs yet. That connection
// closes when the helper returns, before the test opens the index. A failed ASSERT here leaves
// only the helper, not the calling test.
void make_fixture(const Drive& d, const char* sql) {
  auto c = sql::Conn::open(d.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(c.ok());
  exec(*c, sql);
}

// Flattens the files table into one string so that a whole tree is compared at once. A row reads
// id:parent:name:dir:size:pinned and ends in a space: file 9 named cut.prproj in folder 4 with 5
// bytes gives "9:4:cut.prproj:0:5:0 ". Expected strings therefore need the trailing space too.
std::string tree_of(sql::Conn& c) {
  std::string out;
  auto s = c.prepare("SELECT id, parent, name, dir, size, pinned FROM files ORDER BY id");
  EXPECT_TRUE(s.ok());
  // A failed step ends the loop just as the last row does, so an error shows up as a string that
  // is too short.
  while (s->step().value_or(false)) {
    out += std::to_string(s->int64(0)) + ":" + std::to_string(s->int64(1)) + ":" + s->text(2) + ":" +
           std::to_string(s->int64(3)) + ":" + std::to_string(s->int64(4)) + ":" + std::to_string(s->int64(5)) + " ";
  }
  return out;
}

// Holds for an index that has finished opening, whichever schema it started from. The version and
// floor are literals here, so raising either in the code means changing this helper as well.
void expect_current(sql::Conn& c) {
  EXPECT_EQ(int_of(c, "PRAGMA user_version"), 7);
  EXPECT_EQ(int_of(c, "SELECT v FROM schema_floor"), 1);
  for (const char* col : {"displaced", "generation", "mtime", "movie_seconds", "public_id", "local_bytes", "owed_bytes"}) {
    EXPECT_EQ(int_of(c, std::string("SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = '") + col + "'"), 1) << col;
  }
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(text_of(c, "SELECT public_id FROM files WHERE id = 0"), "00000000000000000000000000000000");
  // COUNT(DISTINCT) skips NULL, so this fails for a row without a public_id as well as for two
  // rows that share one.
  EXPECT_EQ(int_of(c, "SELECT COUNT(DISTINCT public_id) FROM files"), int_of(c, "SELECT COUNT(*) FROM files"));
}

// Files 3, 5 and 7 keep their ids; the folders made from the paths take the next free ones, 8 for
// a and 9 for b inside it. The path '//odd//name' loses its leading slashes, and the rest stays
// one name directly under the root instead of being split at the double slash.
const char* kFlatTree = "0:0::1:0:0 3:9:c.mov:0:10:0 5:8:d.mov:0:20:1 7:0:odd//name:0:1:0 8:0:a:1:0:0 9:8:b:1:0:0 ";

TEST(Migrations, FlatPathsBecomeFoldersAndFilesKeepTheirIds) {
  Drive d;
  make_fixture(d, kFlat);
  // Taken before the open, so that the migration's time stamp can be bounded from both sides
  // below.
  int64_t before = now_millis();
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(tree_of(c), kFlatTree);
  expect_current(c);
  // One block of file 3 and two of file 5. Blocks refer to files by id with ON DELETE CASCADE, so
  // a rebuild that dropped or renumbered a file would lose them.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM blocks WHERE file_id IN (3, 5)"), 3);
  EXPECT_EQ(int_of(c, "SELECT local_bytes FROM files WHERE id = 5"), 20);  // counters recounted from the kept map
  // File 5 uses the same 10-byte resident object twice, so its own counter above says 20, while
  // the total counts the stored object once and says 10.
  EXPECT_EQ(int_of(c, "SELECT resident_bytes FROM residency_totals"), 10);
  // Every row got the same time of the migration.
  EXPECT_EQ(int_of(c, "SELECT COUNT(DISTINCT mtime) FROM files"), 1);
  EXPECT_GE(int_of(c, "SELECT mtime FROM files WHERE id = 0"), before);
  EXPECT_LE(int_of(c, "SELECT mtime FROM files WHERE id = 0"), now_millis());
}

// The flat table accepts '/x' and 'x' because the strings differ, but without the leading slash
// both become x under the root. The migration has to fail as a database error instead of dropping
// or renaming one of them.
TEST(Migrations, FlatPathsThatMeetOnOneNameFailAndLeaveTheIndexUnchanged) {
  Drive d;
  make_fixture(d, "CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL, "
                  "pinned INTEGER NOT NULL DEFAULT 0);"
                  "INSERT INTO files (id, path, size) VALUES (1, '/x', 1), (2, 'x', 2);");
  auto r = Index::open(d.path);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is<IndexError::Db>()) << r.error().debug();
  // Reads through a raw connection, since another Index::open would run the migration again. The
  // path column and both rows show that the failed step was rolled back as a whole.
  sql::Conn c = d.raw();
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = 'path'"), 1);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files"), 2);
  // The version is stamped only by an open that finishes, so it still has SQLite's initial 0.
  EXPECT_EQ(int_of(c, "PRAGMA user_version"), 0);
  EXPECT_EQ(int_of(c, "SELECT v FROM schema_floor"), 1);  // the floor goes up before any migration
}

// Starts from a table that already has parents and names, so the ids and the tree must come
// through unchanged while the later columns are added.
TEST(Migrations, TreeWithoutDisplacementGainsEveryLaterColumn) {
  Drive d;
  make_fixture(d, kTree);
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(tree_of(c), "0:0::1:0:0 4:0:Projects:1:0:0 9:4:cut.prproj:0:5:0 ");
  expect_current(c);
  // The fixture's only object is 5 bytes long and has a dirty_seq, so file 9, which uses it in one
  // block, owes 5.
  EXPECT_EQ(int_of(c, "SELECT owed_bytes FROM files WHERE id = 9"), 5);
  // The table-level uniqueness is gone: a displaced row may keep a live row's name.
  exec(c, "INSERT INTO files (id, parent, name, size, displaced) VALUES (10, 4, 'cut.prproj', 5, 1)");
}

// Builds a current index first and then swaps two tables for their older shapes. Only the columns
// missing from those tables are left for the second open to add.
TEST(Migrations, LateColumnsOfInstallingAndPublicationArriveWithRowsKept) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    exec(c, "DROP TABLE installing;"
            "CREATE TABLE installing (file_id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE, "
            "session INTEGER NOT NULL, version INTEGER NOT NULL, started INTEGER NOT NULL);"
            "INSERT INTO installing (file_id, session, version, started) VALUES (0, 4, 1, 99);"
            "DROP TABLE publication;"
            "CREATE TABLE publication (public_id TEXT PRIMARY KEY, version INTEGER NOT NULL, kind TEXT NOT NULL, "
            "manifest_key TEXT, conflict INTEGER, digest BLOB) WITHOUT ROWID;"
            "INSERT INTO publication (public_id, version, kind) VALUES ('p', 3, 'live');");
  }
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  // In SQL, joining text with NULL gives NULL for the whole string. quote() turns the empty new
  // columns into the word NULL, so the kept session 4 can be read beside them.
  EXPECT_EQ(text_of(c, "SELECT session || ',' || quote(size) || ',' || quote(mtime) FROM installing"), "4,NULL,NULL");
  // The old table has six columns, cid 0 to 5, so this lists just the added ones, in the order
  // they were added.
  EXPECT_EQ(text_of(c, "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('publication') WHERE cid >= 6"),
            "seq INTEGER, adopted_generation INTEGER, first_seq INTEGER, base_streams BLOB, feed_generation INTEGER");
  EXPECT_EQ(text_of(c, "SELECT version FROM publication WHERE public_id = 'p'"), "3");
}

// Covers the four cases that decide who enters published_rows. Live and not dirty goes in with its
// generation (the root and 3); live but dirty stays out (4); displaced goes in only if its
// public_id has a publication row (5 does, 6 does not).
TEST(Migrations, PublishedRowsStartFromWhatIsNotOwed) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    // The dirty list is emptied after the files are inserted and then given row 4 alone, so
    // nothing those inserts may have put there can change the outcome.
    exec(c, "DROP TABLE published_rows;"
            "INSERT INTO files (id, parent, name, size, generation, public_id) VALUES (3, 0, 'clean', 1, 2, 'k3'), "
            "(4, 0, 'owed', 1, 0, 'k4');"
            "INSERT INTO files (id, parent, name, size, generation, displaced, public_id) VALUES "
            "(5, 0, 'old-published', 1, 4, 10, 'k5'), (6, 0, 'old-private', 1, 1, 10, 'k6');"
            "INSERT INTO publication (public_id, version, kind) VALUES ('k5', 1, 'live');"
            "DELETE FROM manifest_dirty; INSERT INTO manifest_dirty (id) VALUES (4);");
  }
  Index ix = d.open();
  EXPECT_EQ(text_of(ix.conn(), "SELECT group_concat(id || ':' || generation, ' ') FROM (SELECT * FROM published_rows ORDER BY id)"),
            "0:0 3:2 5:4");
}

// Kills the opening process at the n-th migration commit, for every n until an open completes; each
// time the next open must finish what the killed one began.
TEST(Migrations, OpenKilledInsideAMigrationIsFinishedByTheNextOpen) {
  int kills = 0;
  // The limit of 40 only stops the loop if opens never complete; normally it ends at the break. A
  // fresh fixture per round makes the n-th commit mean the same point of the same migration.
  for (uint64_t hit = 1; hit < 40; ++hit) {
    Drive d;
    make_fixture(d, kFlat);
    // The open runs in a child process because the fault kills the process that reaches it. The
    // parent then opens the same path as a restarted program would.
    auto end = testing::run_child([&] { (void)Index::open(d.path); },
                                  testing::FaultArm{"index.migration.before_commit", hit, fault::Action::kill});
    Index ix = d.open();
    EXPECT_EQ(tree_of(ix.conn()), kFlatTree) << "killed at commit " << hit;
    expect_current(ix.conn());
    // Leaves only after the checks above, so the round in which no commit was hit is verified too.
    // A child that did not complete must have died at the armed fault, not from some other
    // failure.
    if (end.completed()) break;
    ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
    ++kills;
  }
  // Without this lower bound, a fault point that is no longer reached would let the first child
  // complete and the test pass with no kill at all.
  EXPECT_GE(kills, 3);  // the flat fixture passes at least the rebuilds and the mtime stamp
}

// Recreates displaced rows from a time without retention tables. Row 4 sits in a live folder and
// gets a path; row 5 names a parent, 77, that does not exist and gets an empty one.
TEST(RetentionStore, DisplacedRowsFromBeforeRetentionAreAdopted) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    exec(c, "DROP TABLE retained; DROP TABLE retain_seq;"
            "INSERT INTO files (id, parent, name, dir, size) VALUES (3, 0, 'Old', 1, 0);"
            "INSERT INTO files (id, parent, name, size, displaced) VALUES (4, 3, 'a.txt', 1, 1000), (5, 77, 'lost', 1, 2000);"
            // Two rows that name each other as parent: no path, yet the index must still open.
            "INSERT INTO files (id, parent, name, size, displaced) VALUES (6, 7, 'loop-a', 1, 3000), (7, 6, 'loop-b', 1, 3000);");
  }
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  // The displaced value is in seconds, but at is in milliseconds: 1000 becomes 1000000. The expiry
  // stays in seconds and adds the window, so with a 30-day window it is 1000 + 2592000 = 2593000.
  EXPECT_EQ(text_of(c, "SELECT group_concat(id || ' ' || at || ' ' || expires || ' ' || reason || ' ' || actor || ' [' || path || ']', '; ') "
                       "FROM (SELECT * FROM retained ORDER BY id)"),
            "4 1000000 " + std::to_string(1000 + retain::retain_window_secs()) +
                " 2 unknown (displaced before retention) [/Old/a.txt]; 5 2000000 " +
                std::to_string(2000 + retain::retain_window_secs()) + " 2 unknown (displaced before retention) []; 6 3000000 " +
                std::to_string(3000 + retain::retain_window_secs()) + " 2 unknown (displaced before retention) []; 7 3000000 " +
                std::to_string(3000 + retain::retain_window_secs()) + " 2 unknown (displaced before retention) []");
  // Each of the four adopted rows needs an epoch of its own above 0; a shared or zero epoch would
  // lower this count.
  EXPECT_EQ(int_of(c, "SELECT COUNT(DISTINCT epoch) FROM retained WHERE epoch > 0"), 4);
  auto done = retain::migrated(c);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(*done);
}

// The old table has fork_of but no fork_epoch, which the open must fill from the row forked from.
// Row 4 (epoch 12) forks row 3 (epoch 10), so it gets 10. Row 6 has epoch 8, older than row 3's
// retention, so it stays NULL, as does row 3, which forks nothing.
TEST(RetentionStore, ForkEpochIsFilledOnlyFromAnEarlierRetention) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    exec(c, "DROP TABLE retained;"
            "CREATE TABLE retained (id INTEGER PRIMARY KEY, top INTEGER, at INTEGER NOT NULL, expires INTEGER NOT NULL, "
            "reason INTEGER NOT NULL, actor TEXT NOT NULL, path TEXT NOT NULL, replaced_by INTEGER, conflict INTEGER NOT NULL "
            "DEFAULT 0, copy INTEGER, epoch INTEGER NOT NULL DEFAULT 0, event INTEGER, del_parent INTEGER, del_name TEXT, fork_of INTEGER);"
            "INSERT INTO files (id, parent, name, size, displaced) VALUES (3, 0, 'a', 1, 5), (4, 0, 'b', 1, 5), (6, 0, 'c', 1, 5);"
            "INSERT INTO retained (id, at, expires, reason, actor, path, epoch, fork_of) VALUES "
            "(3, 5000, 9, 1, 'x', '/a', 10, NULL), (4, 5000, 9, 1, 'x', '/b', 12, 3), (6, 5000, 9, 1, 'x', '/c', 8, 3);");
  }
  Index ix = d.open();
  EXPECT_EQ(text_of(ix.conn(), "SELECT group_concat(id || ':' || quote(fork_epoch), ' ') FROM (SELECT * FROM retained ORDER BY id)"),
            "3:NULL 4:10 6:NULL");
}

// The setting is in days and may have spaces around it: 0.5 gives 43200 seconds. Small values are
// raised to one hour (0.01 day would be 864 seconds) and large ones cut to 365 days. Unset, zero,
// negative, non-finite or unreadable values give the default of 30 days.
TEST(RetentionStore, WindowFromTheSetting) {
  struct Case {
    std::optional<std::string> value;
    uint64_t secs;
  } cases[] = {{std::nullopt, 2592000}, {"30", 2592000}, {" 0.5 ", 43200}, {"0.01", 3600}, {"400", 31536000},
               {"-1", 2592000},        {"0", 2592000},  {"ten", 2592000}, {"inf", 2592000}, {"nan", 2592000}};
  for (const Case& c : cases) EXPECT_EQ(retain::window_from_policy(c.value), c.secs) << c.value.value_or("(unset)");
}

}  // namespace
}  // namespace pelk::index
