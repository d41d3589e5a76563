// Owed manifests and manifest rows on a real index file.
#include <gtest/gtest.h>

#include "daemon/core/index/ship/fixture.h"

namespace pelk::index {
namespace {

using test::hash_n;

// Runs the owed-manifest calls of Index against a real index file and checks what a manifest row
// holds, which ids are listed or counted, and what clears them. The raw connection lets a test put
// rows behind the index's back. Members are declared in the order they depend on each other, so
// the drive is built first and destroyed last. Inserting a file already makes it owed, so tests
// that need an exact set of ids fix that set once their rows are in place.
class Owed : public ::testing::Test {
 protected:
  test::Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  test::Rows rows{c};

  // Call it after the file rows are written, since it wipes the ids those inserts added. The
  // argument is pasted in as a VALUES list, such as "(2), (4)".
  void owe_only(const std::string& ids) {
    ASSERT_TRUE(c.exec("DELETE FROM manifest_dirty; INSERT INTO manifest_dirty (id) VALUES " + ids).ok());
  }
  std::vector<int64_t> rotate(uint32_t limit) {
    auto r = ix.manifests_owed_rotating(limit);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::vector<int64_t>{};
  }
};

TEST_F(Owed, ManifestRowCarriesTheFileStreamsAndMap) {
  // An unknown id is a successful call holding nullopt, not an error.
  EXPECT_EQ(*ix.manifest_row(42), std::nullopt);

  rows.file(1, 0, /*dir=*/true);
  rows.file(2, 30, false, 1);
  ASSERT_TRUE(c.exec("UPDATE files SET pinned = 1, mtime = 1700, generation = 4 WHERE id = 2;"
                     "INSERT INTO streams (file_id, name, data) VALUES (2, 'b', x'02'), (2, 'a', x'01');")
                  .ok());
  rows.object(1, 20, true, 1);
  rows.object(2, 10, true, std::nullopt);
  // Block 1 goes in before block 0, as stream 'b' did before 'a', so the comparison with `want`
  // also checks that both reads sort.
  rows.block(2, 1, 2, 20);
  rows.block(2, 0, 1, 0);
  // Only hash 2 gets a location, so block 0 has to come back without one and still be in the map.
  rows.location(2, "d/c/me/p", 64, 38);

  auto dir = ix.manifest_row(1);
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir->has_value());
  EXPECT_TRUE((*dir)->dir);
  EXPECT_TRUE((*dir)->blocks.empty());

  auto got = ix.manifest_row(2);
  ASSERT_TRUE(got.ok()) << got.error().display();
  ManifestRow want{.id = 2, .parent = 1, .name = "f2", .dir = false, .size = 30, .pinned = true, .mtime = 1700,
                   .displaced = std::nullopt, .generation = 4};
  want.streams = {{"a", {0x01}}, {"b", {0x02}}};
  want.blocks = {ManifestBlock{0, 0, hash_n(1), 20, std::nullopt},
                 ManifestBlock{1, 20, hash_n(2), 10, manifest::BlockLocation{"d/c/me/p", 64, 38}}};
  EXPECT_EQ(**got, want);

  // While an install runs the map is left out; the rest stays.
  ASSERT_TRUE(c.exec("INSERT INTO installing (file_id, session, version, started) VALUES (2, 1, 1, 0)").ok());
  auto installing = ix.manifest_row(2);
  ASSERT_TRUE(installing.ok());
  EXPECT_TRUE((*installing)->blocks.empty());
  EXPECT_EQ((*installing)->streams, want.streams);

  // Zero is a value here and must not read as absent.
  ASSERT_TRUE(c.exec("UPDATE files SET displaced = 0 WHERE id = 2").ok());
  EXPECT_EQ((*ix.manifest_row(2))->displaced, 0);
}

TEST_F(Owed, OwedListsLeaveOutTheRootInstallsAndListings) {
  rows.file(3, 1);
  rows.file(5, 1);
  rows.file(9, 1);
  rows.file(11, 1);
  // Of these, 0 is the root, 5 gets an install and 11 an upload listing, which leaves 3 and 9 to
  // publish. The count leaves out 11 alone and gives 4.
  owe_only("(0), (3), (5), (9), (11)");
  ASSERT_TRUE(c.exec("INSERT INTO installing (file_id, session, version, started) VALUES (5, 1, 1, 0);"
                     "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
                     "VALUES (11, 'dev', 0, 0, 0, 0);")
                  .ok());
  auto owed = ix.manifests_owed(10);
  ASSERT_TRUE(owed.ok());
  EXPECT_EQ(*owed, (std::vector<int64_t>{3, 9}));
  EXPECT_EQ(*ix.manifests_owed(1), (std::vector<int64_t>{3}));
  EXPECT_EQ(*ix.manifests_owed_count(), 4u) << "the root and installs count; listings do not";
}

// What the tray counts as saves that reach the other devices once the authority answers again:
// file 3 owed beside whatever the case adds about it.
TEST(SavesUnpublished, CountsOnlyLiveFilesThatGoOutOnceTheAuthorityAnswers) {
  struct Case {
    const char* what;
    const char* sql;  // run after file 3 is made, owed
    uint64_t counted;
  } cases[] = {
      {"an owed file", "", 1},
      {"an owed file and the root", "INSERT OR IGNORE INTO manifest_dirty (id) VALUES (0)", 1},
      {"published already", "DELETE FROM manifest_dirty WHERE id = 3", 0},
      {"a folder", "UPDATE files SET dir = 1 WHERE id = 3", 0},
      {"displaced into the trash", "UPDATE files SET displaced = 1 WHERE id = 3", 0},
      {"deleted, its tombstone owed", "DELETE FROM files WHERE id = 3", 0},
      {"another device's upload listing",
       "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
       "VALUES (3, 'dev', 0, 0, 0, 0)",
       0},
      {"its op deferred, in flight",
       "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
       "SELECT public_id, 'op1', 0, 'live', 1, x'00', '' FROM files WHERE id = 3",
       1},
      {"its op parked",
       "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs, parked) "
       "SELECT public_id, 'op1', 0, 'live', 1, x'00', '', 1 FROM files WHERE id = 3",
       0},
      {"its op refused",
       "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs, refused) "
       "SELECT public_id, 'op1', 0, 'live', 1, x'00', '', 'device_revoked' FROM files WHERE id = 3",
       0},
      {"it lost a race",
       "INSERT INTO publication (public_id, version, kind, conflict) SELECT public_id, 1, 'live', 2 FROM files "
       "WHERE id = 3",
       0},
      {"published before, changed since",
       "INSERT INTO publication (public_id, version, kind) SELECT public_id, 1, 'live' FROM files WHERE id = 3", 1},
  };
  // A new drive for each case keeps the rows of one from showing up in the next.
  for (const Case& c : cases) {
    test::Drive d;
    Index ix = d.open();
    test::Rows rows{ix.conn()};
    // Empties the table before file 3 exists, so the insert below is what makes it owed.
    ASSERT_TRUE(ix.conn().exec("DELETE FROM manifest_dirty").ok());
    rows.file(3, 10);
    // Cases with an empty statement test file 3 as it was made.
    if (*c.sql) {
      ASSERT_TRUE(ix.conn().exec(c.sql).ok()) << c.what;
    }
    auto n = ix.saves_unpublished();
    ASSERT_TRUE(n.ok()) << c.what << ": " << n.error().display();
    EXPECT_EQ(*n, c.counted) << c.what;
  }
}

TEST_F(Owed, RotatingScanWalksTheOwedIdsInACircle) {
  owe_only("(2), (4), (6), (8)");
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{2, 4, 6}));
  // The cursor stands at 6: 8 is the one id above it, then the wrap adds 2 and 4 and leaves the
  // cursor at 4.
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{8, 2, 4}));
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{6, 8, 2}));
  // From 2, the three ids above fill the batch without a wrap, and the cursor ends at 8.
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{4, 6, 8}));

  owe_only("(2), (4)");
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{2, 4})) << "the cursor was at 8: everything below it wraps";
  EXPECT_EQ(rotate(3), (std::vector<int64_t>{2, 4})) << "a short batch starts again from the bottom";

  // The cursor lives in the handle: another handle starts at the bottom.
  owe_only("(2), (4), (6), (8)");
  EXPECT_EQ(rotate(2), (std::vector<int64_t>{2, 4}));
  Index other = d.open();
  EXPECT_EQ(*other.manifests_owed_rotating(2), (std::vector<int64_t>{2, 4}));
  // This handle's full batch ended on 4, so it goes on with 6 although the other handle has just
  // read 2 and 4.
  EXPECT_EQ(rotate(2), (std::vector<int64_t>{6, 8}));
}

TEST_F(Owed, PublishedClearsOnlyRowsWhoseDigestStillMatches) {
  rows.file(1, 5);
  rows.file(2, 5);
  // Both rows are read before the update below, so row2 keeps the size 5 that was published while
  // the index moves on to 6.
  auto row1 = *ix.manifest_row(1);
  auto row2 = *ix.manifest_row(2);
  ASSERT_TRUE(c.exec("UPDATE files SET size = 6 WHERE id = 2; DELETE FROM files WHERE id = 3;").ok());
  // File 3 has no row, so it stands for a deleted file whose manifest is still owed.
  owe_only("(1), (2), (3)");

  auto cleared = ix.manifests_published({{1, manifest::digest_of(row1)},
                                         {2, manifest::digest_of(row2)},  // older state of 2
                                         {3, manifest::digest_of(std::nullopt)}});
  ASSERT_TRUE(cleared.ok()) << cleared.error().display();
  // Ids 1 and 3 match: one by its unchanged row, the other by the digest of no row. Id 2 has a
  // newer size and stays.
  EXPECT_EQ(*cleared, 2u);
  EXPECT_EQ(test::text_of(c, "SELECT group_concat(id) FROM manifest_dirty"), "2");

  auto none = ix.manifests_published({{2, manifest::digest_of(std::nullopt)}});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u) << "a live file is not cleared by the digest of a missing row";
}

TEST_F(Owed, ConflictTallyIsEmptyWithoutItsRow) {
  auto none = ix.conflict_stats();
  ASSERT_TRUE(none.ok());
  // Without a row the call succeeds with a zero count and empty names.
  EXPECT_EQ(*none, (conflict::Stats{0, "", ""}));
  ASSERT_TRUE(c.exec("INSERT INTO conflict_copies (only, count, latest_original, latest_copy) "
                     "VALUES (0, 3, 'a.txt', 'a (conflict copy, Studio).txt')")
                  .ok());
  EXPECT_EQ(*ix.conflict_stats(), (conflict::Stats{3, "a.txt", "a (conflict copy, Studio).txt"}));
}

}  // namespace
}  // namespace pelk::index
