// What the schema enforces on its own, through its keys, checks and triggers, whatever code writes.
#include <gtest/gtest.h>

#include "daemon/core/index/test_support.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::failure_of;
using test::int_of;
using test::text_of;

// SQL blob literals, not raw bytes: they are spliced into statement text as they stand. They
// differ in the first byte, so they key two separate objects.
const char* kHashA = "x'aa00000000000000000000000000000000000000000000000000000000000000'";
const char* kHashB = "x'bb00000000000000000000000000000000000000000000000000000000000000'";

// Gives a std::string, so that a quoted piece of SQL can be joined to a hash with +; two plain
// char pointers cannot be added.
std::string h(const char* hash) { return hash; }

class Schema : public ::testing::Test {
 protected:
  // Declaration order matters: the index is opened from the drive and the connection is a
  // reference taken from the index, so each member needs the one above it. GoogleTest builds a new
  // fixture for each test, which lets the tests reuse ids and hashes.
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
};

// Names and public ids must be unique among live rows. A name that differs only in case is refused
// under the same parent but accepted under another, and a displaced row may repeat both the name
// and the public id of a live one.
TEST_F(Schema, LiveSiblingsDifferInNameAndPublicId) {
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (1, 0, 'docs', 1, 0), (2, 0, 'other', 1, 0)");
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 1, 'Budget.DOCX', 1)");
  struct Case {
    const char* sql;
    const char* refusal;  // empty when allowed
  } cases[] = {
      {"INSERT INTO files (id, parent, name, size) VALUES (4, 1, 'Budget.docx', 1)", "files.parent, files.name_key"},
      {"INSERT INTO files (id, parent, name, size) VALUES (4, 1, 'Budget.DOCX', 1)", "files.parent, files.name"},
      {"INSERT INTO files (id, parent, name, size) VALUES (4, 2, 'Budget.docx', 1)", ""},
      {"INSERT INTO files (id, parent, name, size, displaced, public_id) SELECT 5, 1, 'budget.docx', 1, 100, public_id "
       "FROM files WHERE id = 3",
       ""},
      {"INSERT INTO files (id, parent, name, size, public_id) SELECT 6, 2, 'x', 1, public_id FROM files WHERE id = 3",
       "files.public_id"},
  };
  // The cases share one database and run in order. Id 4 is refused twice under parent 1, leaves no
  // row behind, and is then accepted under parent 2.
  for (const Case& k : cases) {
    std::string got = failure_of(c, k.sql);
    if (*k.refusal == 0) {
      EXPECT_EQ(got, "(it succeeded)") << k.sql;
    } else {
      EXPECT_NE(got.find(k.refusal), std::string::npos) << k.sql << " -> " << got;
    }
  }
  // Row 5 copied the public id of row 3, so it stays out of the distinct count.
  EXPECT_EQ(int_of(c, "SELECT COUNT(DISTINCT public_id) FROM files WHERE id IN (1, 2, 3, 4)"), 4);
  // This test adds five rows, ids 1 to 5, since the row with id 6 is refused. The sixth row
  // counted here was present before the first insert.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE length(public_id) = 32 AND public_id = lower(public_id)"), 6);
}

// Follows two objects through residency, dirtiness, length and block changes. The per-file
// counters add an object's length once for each block that uses it, while the total adds each
// resident object once.
TEST_F(Schema, ResidencyCountersFollowEveryWrite) {
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (7, 0, 'zeros.bin', 300), (8, 0, 'b.bin', 100)");
  exec(c, "INSERT INTO objects (hash, len) VALUES (" + h(kHashA) + ", 100), (" + h(kHashB) + ", 40)");
  // File 7 uses the first hash in three blocks, so one change to that object must move the file's
  // counters three times over.
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (7, 0, 0, " + h(kHashA) + "), (7, 1, 100, " +
              h(kHashA) + "), (7, 2, 200, " + h(kHashA) + "), (8, 0, 0, " + h(kHashB) + ")");
  auto counters = [&](int id) {
    return text_of(c, "SELECT local_bytes || '/' || owed_bytes FROM files WHERE id = " + std::to_string(id));
  };
  EXPECT_EQ(counters(7), "0/0");
  exec(c, "UPDATE objects SET resident = 1 WHERE hash = " + h(kHashA));
  // Three blocks of 100 bytes make 300 for the file, while the total below counts the same object
  // once, as 100.
  EXPECT_EQ(counters(7), "300/0");
  EXPECT_EQ(int_of(c, "SELECT resident_bytes FROM residency_totals"), 100);
  exec(c, "UPDATE objects SET dirty_seq = 1 WHERE hash = " + h(kHashA));
  EXPECT_EQ(counters(7), "300/300");
  // A new length must reweigh bytes already counted: 3 * 90 = 270 in both counters, and 90 in the
  // total.
  exec(c, "UPDATE objects SET len = 90 WHERE hash = " + h(kHashA));
  EXPECT_EQ(counters(7), "270/270");
  EXPECT_EQ(int_of(c, "SELECT resident_bytes FROM residency_totals"), 90);

  EXPECT_EQ(failure_of(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (7, 0, 0, " + h(kHashB) + ")"),
            "blocks row already exists: delete it first, a REPLACE would skip the residency counters");
  exec(c, "DELETE FROM blocks WHERE file_id = 7 AND idx = 0");
  // The slot was freed by the delete above, so the insert is accepted. Two blocks of 90 remain,
  // and the second object adds nothing yet because it is not resident.
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (7, 0, 0, " + h(kHashB) + ")");
  EXPECT_EQ(counters(7), "180/180");
  // Adds 40 local bytes to both files that use this object. It is not dirty, so the owed bytes
  // stay as they were.
  exec(c, "UPDATE objects SET resident = 1 WHERE hash = " + h(kHashB));
  EXPECT_EQ(counters(7), "220/180");
  EXPECT_EQ(counters(8), "40/0");
  // Moving a block must subtract from the old file and add to the new one: file 7 goes from
  // 220/180 to 130/90, and file 8 from 40/0 to 130/90.
  exec(c, "UPDATE blocks SET file_id = 8, idx = 1 WHERE file_id = 7 AND idx = 1");
  EXPECT_EQ(counters(7), "130/90");
  EXPECT_EQ(counters(8), "130/90");
  // Removes the last two blocks that use the first object before the object itself goes. The total
  // then falls from 130 to 40.
  exec(c, "DELETE FROM blocks WHERE file_id = 8 AND idx = 1; DELETE FROM blocks WHERE file_id = 7 AND idx = 2;");
  exec(c, "DELETE FROM objects WHERE hash = " + h(kHashA));
  EXPECT_EQ(int_of(c, "SELECT resident_bytes FROM residency_totals"), 40);

  struct Refusal {
    std::string sql;
    const char* message;
  } refusals[] = {
      {"UPDATE objects SET hash = " + h(kHashA) + " WHERE hash = " + h(kHashB),
       "an object hash names its content and cannot change"},
      {"INSERT INTO objects (hash, len) VALUES (x'cc', 4294967296)", "object len must be an integer in 0..=4294967295"},
      {"INSERT INTO objects (hash, len) VALUES (x'cc', -1)", "object len must be an integer in 0..=4294967295"},
      {"INSERT INTO objects (hash, len) VALUES (x'cc', 1.5)", "object len must be an integer in 0..=4294967295"},
      {"UPDATE objects SET len = 'ten' WHERE hash = " + h(kHashB), "object len must be an integer in 0..=4294967295"},
      {"UPDATE files SET local_bytes = -1 WHERE id = 8", "CHECK constraint failed"},
  };
  // The first object is gone by now, so the refused hash change cannot be blamed on a duplicate
  // key. The lengths probe one past the upper bound, one below zero, a fraction and text.
  for (const Refusal& r : refusals) {
    EXPECT_NE(failure_of(c, r.sql).find(r.message), std::string::npos) << r.sql << " -> " << failure_of(c, r.sql);
  }
}

TEST_F(Schema, ManifestsAndMapVersionMoveOnContentNotOnResidency) {
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'a', 1), (4, 0, 'b', 1), (5, 0, 'c', 1)");
  exec(c, "INSERT INTO objects (hash, len) VALUES (" + h(kHashA) + ", 1)");
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (3, 0, 0, " + h(kHashA) + "), (4, 0, 0, " +
              h(kHashA) + "), (5, 0, 0, " + h(kHashA) + ")");
  // Clears the marks left by the setup, so that the counts below start from zero.
  exec(c, "DELETE FROM manifest_dirty");
  auto version = [&] { return int_of(c, "SELECT v FROM map_version"); };
  auto dirty = [&] { return int_of(c, "SELECT COUNT(*) FROM manifest_dirty"); };

  int64_t v = version();
  // Writes nothing but the residency counters, which must neither move the map version nor mark a
  // manifest.
  exec(c, "UPDATE files SET local_bytes = 1, owed_bytes = 1 WHERE id = 3");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(dirty(), 0);
  // Each update moves the version by exactly one, even the one that sets two columns. The mark is
  // kept per file and is not cleared between rounds, so the count stays at 1.
  for (const char* change : {"name = 'a2'", "parent = 0, size = 2", "pinned = 1", "mtime = 5", "displaced = 9",
                             "generation = 3"}) {
    exec(c, std::string("UPDATE files SET ") + change + " WHERE id = 3");
    EXPECT_EQ(version(), ++v) << change;
    EXPECT_EQ(dirty(), 1) << change;
  }
  exec(c, "DELETE FROM manifest_dirty");
  // One new location for a shared object marks all three files that use it, file 3 included
  // although it is displaced by now, yet the version moves once.
  exec(c, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + h(kHashA) + ", 'p/1', 0, 29)");
  EXPECT_EQ(dirty(), 3);
  EXPECT_EQ(version(), v + 1);
  // The mark must outlive the file row, so that a deleted file still has its manifest entry to be
  // handled.
  exec(c, "DELETE FROM manifest_dirty; DELETE FROM blocks WHERE file_id = 5; DELETE FROM files WHERE id = 5;");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM manifest_dirty WHERE id = 5"), 1);
  // Two writes to one file inside one statement still owe one manifest.
  exec(c, "DELETE FROM manifest_dirty; UPDATE files SET size = size + 1 WHERE id IN (3, 4);");
  EXPECT_EQ(dirty(), 2);
}

TEST_F(Schema, MovieSecondsLastOnlyAsLongAsTheirContent) {
  exec(c, "INSERT INTO files (id, parent, name, size, movie_seconds) VALUES (3, 0, 'clip.mov', 1, 12.5)");
  exec(c, "UPDATE files SET name = 'renamed.mov' WHERE id = 3");
  EXPECT_EQ(int_of(c, "SELECT movie_seconds IS NOT NULL FROM files WHERE id = 3"), 1);
  // A rename keeps the stored duration, but a new generation stands for new content, so the old
  // value is reset to NULL.
  exec(c, "UPDATE files SET generation = generation + 1 WHERE id = 3");
  EXPECT_EQ(int_of(c, "SELECT movie_seconds IS NULL FROM files WHERE id = 3"), 1);
}

TEST_F(Schema, OtherMacsUploadsAreHeldUnlessTheirPublicationApplies) {
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'coming.mov', 100)");
  // This row alone is what makes the rename and the delete below fail.
  exec(c, "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) VALUES (3, 'd', 0, 1, 1, 1)");
  EXPECT_NE(failure_of(c, "UPDATE files SET name = 'x.mov' WHERE id = 3").find("uploading-elsewhere"), std::string::npos);
  EXPECT_NE(failure_of(c, "DELETE FROM files WHERE id = 3").find("uploading-elsewhere"), std::string::npos);
  // A row in remote_apply lifts the hold. It is added and removed inside one transaction, so other
  // connections never see it and a rollback would take it away too.
  exec(c, "BEGIN IMMEDIATE; INSERT INTO remote_apply (only) VALUES (0); UPDATE files SET name = 'x.mov' WHERE id = 3; "
          "DELETE FROM remote_apply; COMMIT;");
  EXPECT_EQ(text_of(c, "SELECT name FROM files WHERE id = 3"), "x.mov");
}

// Order matters here: the first case leaves op1 in the table, and the third clashes with it on
// op_id although its public_id differs. Likewise the refused layout 1 leaves the slot free for
// layout 2.
TEST_F(Schema, SmallTablesRefuseWhatTheyCannotHold) {
  struct Case {
    const char* sql;
    const char* refusal;
  } cases[] = {
      {"INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
       "VALUES ('p', 'op1', 0, 'live', 1, x'', '')", ""},
      {"INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
       "VALUES ('q', 'op2', 0, 'deleted', 1, x'', '')", "CHECK constraint failed"},
      {"INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
       "VALUES ('q', 'op1', 0, 'tombstone', 1, x'', '')", "UNIQUE constraint failed: publication_pending.op_id"},
      {"INSERT INTO drive_layout (only, layout) VALUES (0, 1)", "CHECK constraint failed"},
      {"INSERT INTO drive_layout (only, layout) VALUES (0, 2)", ""},
      {"INSERT INTO ids (only, next) VALUES (1, 5)", "CHECK constraint failed"},
  };
  for (const Case& k : cases) {
    std::string got = failure_of(c, k.sql);
    if (*k.refusal == 0) EXPECT_EQ(got, "(it succeeded)") << k.sql;
    else EXPECT_NE(got.find(k.refusal), std::string::npos) << k.sql << " -> " << got;
  }
}

TEST_F(Schema, JournalKeepsTheNewestHundredThousandAndNeverReusesASequence) {
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'a', 0)");
  // Writes 100010 journal rows in a single statement, ten more than are kept, so trimming has to
  // work while that statement runs.
  exec(c, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100010) "
          "INSERT INTO ns_changes (id) SELECT 3 FROM n; COMMIT;");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM ns_changes"), 100000);
  int64_t top = int_of(c, "SELECT MAX(seq) FROM ns_changes");
  // The kept rows are the newest and have no gaps: 100000 consecutive numbers ending at top start
  // at top - 99999.
  EXPECT_EQ(int_of(c, "SELECT MIN(seq) FROM ns_changes"), top - 99999);
  // Removes the newest row, then lets a file update append one. Numbering from the largest row
  // present would hand out top again; the journal must go on to top + 1.
  exec(c, "DELETE FROM ns_changes WHERE seq = " + std::to_string(top));
  exec(c, "UPDATE files SET size = 1 WHERE id = 3");
  EXPECT_EQ(int_of(c, "SELECT MAX(seq) FROM ns_changes"), top + 1);
}

TEST_F(Schema, UsedHighKeepsTheHighestStampGivenUp) {
  exec(c, "INSERT INTO objects (hash, len, last_used) VALUES (" + h(kHashA) + ", 1, 50), (" + h(kHashB) + ", 1, 20)");
  exec(c, "UPDATE objects SET last_used = 60 WHERE hash = " + h(kHashA));  // a touch moves up: nothing given up
  EXPECT_EQ(int_of(c, "SELECT hw FROM used_high"), 0);
  // Lowering the stamp from 60 gives up 60, so the mark rises to it. The earlier 50 left no trace
  // because a higher stamp replaced it.
  exec(c, "UPDATE objects SET last_used = -3 WHERE hash = " + h(kHashA));
  EXPECT_EQ(int_of(c, "SELECT hw FROM used_high"), 60);
  exec(c, "DELETE FROM objects WHERE hash = " + h(kHashB));  // 20 is below the mark
  EXPECT_EQ(int_of(c, "SELECT hw FROM used_high"), 60);
}

}  // namespace
}  // namespace pelk::index
