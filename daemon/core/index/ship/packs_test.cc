// Pack bookkeeping for compaction on a real index file.
#include <gtest/gtest.h>

#include "daemon/core/index/ship/fixture.h"
#include "testing/log_capture.h"

namespace pelk::index {
namespace {

using test::hash_n;

// Checks the pack calls of Index, and repay_packs inside a transaction, by laying out blocks in
// packs and reading the tables back afterwards. File 1 is made before each test, and its block map
// decides what counts as needed: a block outside it is dead weight unless a test makes it dirty or
// pending. Objects start clean and, unless asked otherwise, not resident, so a test states just
// the property it is about. Where a call should warn or keep quiet, the captured log is checked as
// well.
class Packs : public ::testing::Test {
 protected:
  test::Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  test::Rows rows{c};

  void SetUp() override { rows.file(1, 1000); }
  // A located object; `needed` puts it in file 1's map.
  void located(uint8_t n, const std::string& okey, int64_t offset, int64_t sealed_len, bool needed,
               bool resident = false) {
    rows.object(n, sealed_len, resident, std::nullopt);
    // The byte also serves as the block's index, so blocks made with different bytes never compete
    // for one slot in the map.
    if (needed) rows.block(1, n, n);
    rows.location(n, okey, offset, sealed_len);
  }
  std::vector<std::string> keys(const std::vector<Candidate>& cs) {
    std::vector<std::string> out;
    for (const Candidate& k : cs) out.push_back(k.okey);
    return out;
  }
};

TEST_F(Packs, CandidatesAreAtMostHalfNeeded) {
  // Exactly half needed, 50 of 100, is still a candidate; the next pack has one byte more needed
  // and is not.
  located(1, "d/c/me/half", 0, 50, true);
  located(2, "d/c/me/half", 50, 50, false);
  located(3, "d/c/me/more", 0, 51, true);
  located(4, "d/c/me/more", 51, 49, false);
  // Two packs with 60 dead bytes each, ordered by key; one with 90.
  located(5, "d/c/me/tie-b", 0, 60, false);
  located(6, "d/c/me/tie-a", 0, 60, false);
  located(7, "d/c/me/dead", 0, 90, false);
  // With 100 dead bytes each, the claimed and the staged pack would head the list if they were not
  // left out.
  located(8, "d/c/me/claimed", 0, 100, false);
  located(9, "d/c/me/staged", 0, 100, false);
  located(10, "d/c/me/promoted", 0, 10, false);
  located(11, "d/c/other/x", 0, 100, false);
  // Shares "d/c/me" with the prefix but not the slash after it.
  located(12, "d/c/mex/y", 0, 100, false);
  // A dirty object and a staged one are needed too.
  located(13, "d/c/me/dirty", 0, 10, false);
  located(14, "d/c/me/pending", 0, 10, false);
  ASSERT_TRUE(c.run("UPDATE objects SET dirty_seq = 1 WHERE hash = ?1", test::blob(hash_n(13))).ok());
  ASSERT_TRUE(c.run("INSERT INTO pending (session, hash) VALUES (1, ?1)", test::blob(hash_n(14))).ok());
  ASSERT_TRUE(c.exec("INSERT INTO payload_claims (okey, at) VALUES ('d/c/me/claimed', 1);"
                     "INSERT INTO staged_packs (okey, promoted) VALUES ('d/c/me/staged', 0), ('d/c/me/promoted', 1);")
                  .ok());

  auto got = ix.compaction_candidates("d/c/me/", 64);
  ASSERT_TRUE(got.ok()) << got.error().display();
  // Ordered by dead bytes: 90, then 60 twice, then 50, then 10 for the promoted pack.
  EXPECT_EQ(keys(*got), (std::vector<std::string>{"d/c/me/dead", "d/c/me/tie-a", "d/c/me/tie-b", "d/c/me/half",
                                                  "d/c/me/promoted"}));
  EXPECT_EQ(got->at(3), (Candidate{"d/c/me/half", 100, 50}));

  auto two = ix.compaction_candidates("d/c/me/", 2);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->size(), 2u);

  // The prefix is a substring, not a pattern.
  auto pattern = ix.compaction_candidates("d/c/m_/", 64);
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(pattern->empty());
}

TEST_F(Packs, NeededBlocksByOffsetAndImpossibleLocations) {
  // The block at 40 is stored before the one at 0, so the expected list shows the sort by offset;
  // block 3 is missing from it because nothing needs it.
  located(1, "d/p", 40, 10, true);
  located(2, "d/p", 0, 10, true);
  located(3, "d/p", 20, 10, false);
  auto got = ix.needed_in("d/p");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (std::vector<NeededBlock>{{0, 10, hash_n(2)}, {40, 10, hash_n(1)}}));

  struct Case {
    int64_t offset, sealed_len;
  } bad[] = {{-1, 10}, {0, 0}, {0, 4294967296}};
  // Each round overwrites both values of the same row, so the cases do not add up.
  for (const Case& k : bad) {
    ASSERT_TRUE(c.run("UPDATE locations SET offset = ?2, sealed_len = ?3 WHERE hash = ?1", test::blob(hash_n(1)),
                      k.offset, k.sealed_len)
                    .ok());
    auto r = ix.needed_in("d/p");
    ASSERT_FALSE(r.ok());
    const auto* loc = r.error().as<IndexError::BadLocation>();
    ASSERT_NE(loc, nullptr) << r.error().display();
    EXPECT_EQ(loc->okey, "d/p");
    EXPECT_EQ(loc->offset, k.offset);
    EXPECT_EQ(loc->sealed_len, k.sealed_len);
  }
}

TEST_F(Packs, RelocationMovesWholeLocationsIntoMergedRuns) {
  located(1, "d/old", 0, 10, true);
  located(2, "d/old", 10, 5, true);
  located(3, "d/old", 12, 6, true);  // straddles the end of the first run
  located(4, "d/old", 42, 6, true);
  located(5, "d/old", 60, 4, true);  // outside every range
  // Cleared here so that the count after the move can come only from the relocation.
  ASSERT_TRUE(c.exec("DELETE FROM manifest_dirty").ok());
  // The first two ranges merge into the run 0..15, and 40..48 lands at 15. Block 3 covers 12..18
  // and reaches past 15, so it stays.
  compact::Relocation r{"old", "new", {{0, 10}, {10, 5}, {40, 8}}};
  auto moved = ix.relocate("d/", r, true);
  ASSERT_TRUE(moved.ok()) << moved.error().display();
  EXPECT_EQ(*moved, 3u);
  EXPECT_EQ(rows.where(1), "d/new@0");
  EXPECT_EQ(rows.where(2), "d/new@10");
  EXPECT_EQ(rows.where(3), "d/old@12");
  EXPECT_EQ(rows.where(4), "d/new@17");
  EXPECT_EQ(rows.where(5), "d/old@60");
  EXPECT_EQ(rows.count("SELECT promoted FROM staged_packs WHERE okey = 'd/new'"), 1);
  // None of the statements in relocate names manifest_dirty, so this depends on the index owing
  // the manifest by itself when a location changes.
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM manifest_dirty WHERE id = 1"), 1) << "moved blocks owe the manifest";

  // No ranges: nothing moves, the new pack is still promoted; without promote nothing is recorded.
  ASSERT_TRUE(c.exec("INSERT INTO staged_packs (okey, promoted) VALUES ('d/empty', 0)").ok());
  auto none = ix.relocate("d/", compact::Relocation{"old", "empty", {}}, true);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(rows.count("SELECT promoted FROM staged_packs WHERE okey = 'd/empty'"), 1);
  // The range covers block 5 exactly, so it moves this time, while the missing promotion leaves
  // staged_packs alone.
  auto quiet = ix.relocate("d/", compact::Relocation{"old", "other", {{60, 4}}}, false);
  ASSERT_TRUE(quiet.ok());
  EXPECT_EQ(*quiet, 1u);
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM staged_packs WHERE okey = 'd/other'"), 0);
}

TEST_F(Packs, AsksRoundTripAndBadTextFailsTheCall) {
  ASSERT_TRUE(c.exec("INSERT INTO compaction_holds (okey) VALUES ('d/c/me/a'), ('d/c/me/b'), ('d/x/c')").ok());
  // Uses the largest offset and length the types hold, and a key containing "@", which survives
  // only if the version is split off at the last "@".
  Asked asked{"d/c/me/n", {{0, 10}, {18446744073709551615ull, 4294967295u}}, {{"k1", 3}, {"a@b", 9}}};
  ASSERT_TRUE(ix.note_compaction("d/c/me/b", asked).ok());
  EXPECT_EQ(test::text_of(c, "SELECT new FROM compaction_holds WHERE okey = 'd/c/me/b'"), "d/c/me/n");
  // SQLite's 1 is NORMAL: the connection must be at that level once the call is over.
  EXPECT_EQ(test::text_of(c, "PRAGMA synchronous"), "1");

  auto held = ix.held_packs("d/c/me/");
  ASSERT_TRUE(held.ok()) << held.error().display();
  // Pack a was never asked about and comes back bare; "d/x/c" lies outside the prefix.
  EXPECT_EQ(*held, (std::vector<HeldPack>{{"d/c/me/a", std::nullopt}, {"d/c/me/b", asked}}));

  // Extra spaces, a carriage return before the line feed and a plus sign are accepted. A wrong
  // separator, a length of 4294967296 or a missing version is not, and one bad text of the two is
  // enough to fail the call.
  struct Case {
    const char* ranges;
    const char* versions;
    bool parses;
    size_t n_ranges, n_versions;
  } cases[] = {
      {"1:2  3:4 ", "k@1\r\nj@+2\n", true, 2, 2},
      {"+5:+6", "", true, 1, 0},
      {"", "k@1", true, 0, 1},
      {"1:2", "no at sign", false, 0, 0},
      {"1-2", "k@1", false, 0, 0},
      {"1:4294967296", "k@1", false, 0, 0},
      {"1:x", "k@1", false, 0, 0},
      {"1:2", "k@", false, 0, 0},
  };
  for (const Case& k : cases) {
    // Needs no WHERE, since pack b holds the one recorded ask.
    ASSERT_TRUE(c.run("UPDATE compaction_asks SET ranges = ?1, versions = ?2", k.ranges, k.versions).ok());
    auto got = ix.held_packs("d/c/me/");
    if (!k.parses) {
      ASSERT_FALSE(got.ok()) << k.ranges << " / " << k.versions;
      EXPECT_EQ(got.error().display(), "index: a recorded compaction ask does not parse");
      continue;
    }
    ASSERT_TRUE(got.ok()) << k.ranges << " / " << k.versions;
    // Holds come sorted by key, so index 1 is pack b.
    ASSERT_TRUE(got->at(1).asked.has_value());
    EXPECT_EQ(got->at(1).asked->ranges.size(), k.n_ranges) << k.ranges;
    EXPECT_EQ(got->at(1).asked->versions.size(), k.n_versions) << k.versions;
  }
}

TEST_F(Packs, AsksAreStoredAsRangesBySpacesAndVersionsByLines) {
  ASSERT_TRUE(c.exec("INSERT INTO compaction_holds (okey) VALUES ('d/c/me/a'), ('d/c/me/b')").ok());
  ASSERT_TRUE(ix.note_compaction("d/c/me/a", Asked{"d/c/me/n", {{0, 10}, {40, 6}}, {{"k1", 3}, {"a@b", 9}}}).ok());
  ASSERT_TRUE(ix.note_compaction("d/c/me/b", Asked{"d/c/me/m", {}, {}}).ok());
  EXPECT_EQ(test::text_of(c, "SELECT ranges || '|' || versions FROM compaction_asks WHERE okey = 'd/c/me/a'"),
            "0:10 40:6|k1@3\na@b@9");
  // No ranges and no versions: empty texts, not missing ones.
  EXPECT_EQ(test::text_of(c, "SELECT quote(ranges) || ' ' || quote(versions) || ' ' || new FROM compaction_asks "
                             "WHERE okey = 'd/c/me/b'"),
            "'' '' d/c/me/m");
  EXPECT_EQ(test::text_of(c, "SELECT new FROM compaction_holds WHERE okey = 'd/c/me/b'"), "d/c/me/m");
}

TEST_F(Packs, LeavingAPackReowesReusedBlocksAndKeepsOnlyCopies) {
  located(1, "d/old", 0, 10, false, true);  // unneeded, resident
  located(2, "d/old", 10, 10, false);       // unneeded, not here
  located(3, "d/old", 20, 10, true, true);  // needed, resident, clean
  located(4, "d/old", 30, 10, true, true);  // needed, resident, already dirty
  located(5, "d/old", 40, 10, true);        // needed, not here
  located(6, "d/new", 0, 10, true, true);
  ASSERT_TRUE(c.run("UPDATE objects SET dirty_seq = 2 WHERE hash = ?1", test::blob(hash_n(4))).ok());
  // Makes 5 the highest dirty_seq in the table, so the block owed next is expected to get 6.
  ASSERT_TRUE(c.run("UPDATE objects SET dirty_seq = 5 WHERE hash = ?1", test::blob(hash_n(6))).ok());

  testing::StderrCapture err;
  ASSERT_TRUE(ix.leave_pack("d/old").ok());
  EXPECT_EQ(rows.dirty_seq(3), 6);
  EXPECT_EQ(rows.dirty_seq(4), 2) << "an older dirty value is kept";
  EXPECT_EQ(rows.dirty_seq(1), std::nullopt);
  EXPECT_EQ(rows.where(5), "d/old@40") << "the only copy keeps its location";
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM locations WHERE okey = 'd/old'"), 1);
  EXPECT_EQ(rows.where(6), "d/new@0");
  // The 2 covers blocks 3 and 4: the one already dirty is counted too, though its value does not
  // change.
  EXPECT_EQ(err.count("pelkos-core: 2 block(s) a save reused while d/old was being compacted were not moved; "
                      "this Mac holds them and ships them again"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("pelkos-core: 1 block(s) this Mac needs were left in d/old by its compaction and are not on "
                      "this Mac; they are lost once the collector takes it"),
            1u)
      << err.text();
}

// Neither block is needed, so both tallies stay at 0 and no line is logged, whether or not the
// block is on this Mac.
TEST_F(Packs, LeavingAnUnneededPackDropsItSilently) {
  located(1, "d/old", 0, 10, false, true);
  located(2, "d/old", 10, 10, false);
  testing::StderrCapture err;
  ASSERT_TRUE(ix.leave_pack("d/old").ok());
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM locations"), 0);
  EXPECT_EQ(err.text(), "");
}

TEST_F(Packs, ReleaseDropsTheHoldAskAndClaim) {
  ASSERT_TRUE(c.exec("INSERT INTO compaction_holds (okey, new) VALUES ('d/a', 'd/n'), ('d/b', NULL);"
                     "INSERT INTO compaction_asks (okey, new, ranges, versions) VALUES ('d/a', 'd/n', '', '');"
                     "INSERT INTO payload_claims (okey, at) VALUES ('d/a', 1), ('d/b', 1);")
                  .ok());
  ASSERT_TRUE(ix.release_pack("d/a").ok());
  // Releasing a key that was never held succeeds and changes nothing.
  ASSERT_TRUE(ix.release_pack("d/none").ok());
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM compaction_holds"), 1);
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM compaction_asks"), 0);
  EXPECT_EQ(test::text_of(c, "SELECT group_concat(okey) FROM payload_claims"), "d/b");
}

TEST_F(Packs, RepayingMatchesTheExactNameAndForgetsUnusedStagedPacks) {
  located(1, "d/c/me/p1", 0, 10, true, true);    // here: owed again, location dropped
  located(2, "d/c/me/p1", 10, 10, true);         // not here: location kept
  located(3, "d/c/me/xp1", 0, 10, true, true);   // another name that ends the same
  located(4, "d/c/me/p1x", 0, 10, true, true);
  located(5, "d/c/me/p%", 0, 10, true, true);    // "%" is no wildcard
  located(6, "d/c/me/staged", 0, 10, true, true);
  located(7, "c/me/q1", 0, 10, true, true);      // a drive without a prefix: the key is the name
  ASSERT_TRUE(c.exec("INSERT INTO staged_packs (okey, promoted) VALUES ('d/c/me/p1', 0), ('d/c/me/gone', 0), "
                     "('d/c/me/staged', 0), ('d/c/me/kept', 1)")
                  .ok());
  testing::StderrCapture err;
  // repay_packs opens no transaction itself, so the test provides one. "p" is the start of several
  // names here but the whole of none, so it must match nothing.
  auto repaid = ix.transaction([&](sql::Conn& conn) { return repay_packs(conn, {"p1", "p", "c/me/q1"}); });
  ASSERT_TRUE(repaid.ok()) << repaid.error().display();
  EXPECT_EQ(rows.dirty_seq(1), 1);
  EXPECT_EQ(rows.where(1), "");
  EXPECT_EQ(rows.where(2), "d/c/me/p1@10");
  // Names are worked through in order: the block in p1 took 1, so the one in "c/me/q1" gets 2.
  EXPECT_EQ(rows.dirty_seq(7), 2);
  EXPECT_EQ(rows.where(7), "");
  for (uint8_t n : {3, 4, 5}) {
    EXPECT_EQ(rows.dirty_seq(n), std::nullopt) << int(n);
    EXPECT_NE(rows.where(n), "") << int(n);
  }
  // The gone pack is forgotten although no name mentioned it. Pack p1 stays because block 2 is
  // still located there, the staged one because block 6 uses it, and the kept one because it is
  // promoted.
  EXPECT_EQ(test::text_of(c, "SELECT group_concat(okey, ' ') FROM (SELECT okey FROM staged_packs ORDER BY okey)"),
            "d/c/me/kept d/c/me/p1 d/c/me/staged");
  EXPECT_EQ(err.count("pelkos-core: pack p1 is not on the drive and 1 block(s) in it are not on this Mac either; "
                      "their location is kept, and a publication referencing them cannot succeed from here"),
            1u)
      << err.text();
}

}  // namespace
}  // namespace pelk::index
