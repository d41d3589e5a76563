/*
 * Checks how Index reads block maps and stores pack locations, and how workspace and committed
 * pack keys convert into each other. The Maps tests share a fixture that fills three files over
 * six objects before each test, then edit rows with raw SQL to reach states such as a missing map
 * row or a bad offset. A broken map, a file without blocks and an unknown id must stay distinct:
 * an error, an empty list and an empty optional. The key tests call pure functions and open no
 * index.
 */
#include <gtest/gtest.h>

#include <limits>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/blocks/pack_key.h"

namespace pelk::index::test {
namespace {

// File 1: 300 bytes in three blocks of 100; file 2: a gap between 100 and 150; file 3: ends short.
struct Maps : ::testing::Test {
  // Declared before ix, so it is destroyed after it and outlives the index opened from it.
  Drive d;
  Index ix = d.open();
  void SetUp() override {
    auto& c = ix.conn();
    // Object 5 is 50 long, so block 1 of file 3 runs from 100 to 150 in a file of size 300. Object
    // 2 is the one that is not resident, which makes block 1 of file 1 missing here.
    for (uint32_t n = 1; n <= 6; ++n) object(c, n, n == 5 ? 50 : 100, n != 2, 0);
    file(c, 1, 300);
    block(c, 1, 0, 0, 1);
    block(c, 1, 1, 100, 2);
    block(c, 1, 2, 200, 3);
    file(c, 2, 250);
    block(c, 2, 0, 0, 4);
    block(c, 2, 1, 150, 6);
    file(c, 3, 300);
    block(c, 3, 0, 0, 1);
    block(c, 3, 1, 100, 5);
    exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (9, 0, 'dir', 1, 0)");
  }
};

TEST_F(Maps, ReadMapAnswersTheBlocksOfTheRangeAndRefusesBrokenTilings) {
  struct Case {
    int64_t id;
    uint64_t start, end;
    std::vector<uint32_t> idxs;  // expected block indexes
    const char* refusal;         // or nullptr
  } cases[] = {
      {1, 0, std::numeric_limits<uint64_t>::max(), {0, 1, 2}, nullptr},
      {1, 100, 101, {1}, nullptr},     // a start on a boundary takes that block, not the one before
      {1, 99, 101, {0, 1}, nullptr},
      {1, 250, 1000, {2}, nullptr},    // clipped to the size
      {1, 300, 400, {}, nullptr},      // start at the size: no blocks
      {9, 0, 10, {}, nullptr},         // a folder: no blocks
      {2, 0, 250, {}, "f2: block map blocks do not tile the range"},
      {2, 120, 130, {}, "f2: block map no block covers the start of the range"},
      {2, 0, 50, {0}, nullptr},        // the gap is not crossed
      {3, 0, 300, {}, "f3: block map blocks end before the range does"},
  };
  // File 2 shows when a gap matters: [0, 50) ends inside block 0 and passes, [0, 250) needs two
  // blocks that stop at 100 and resume at 150, and [120, 130) starts where no block lies.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.id) + " [" + std::to_string(k.start) + ", " + std::to_string(k.end) + ")");
    auto r = ix.read_map(k.id, k.start, k.end);
    if (k.refusal) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().display(), k.refusal);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(r->has_value());
    std::vector<uint32_t> got;
    for (const BlockRow& b : (*r)->blocks) got.push_back(b.idx);
    EXPECT_EQ(got, k.idxs);
  }
  // An unknown id succeeds without a value, while folder 9 above gives a map that holds no blocks.
  auto none = ix.read_map(77, 0, 10);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(ix.conn().autocommit());  // the read transaction never stays open
}

TEST_F(Maps, BlockAtAndServableUntilAtAndPastTheEnd) {
  // EXPECT_TRUE, because a failing ASSERT returns without a value and this lambda must return an
  // optional.
  auto at = [&](uint64_t off) -> std::optional<uint32_t> {
    auto r = ix.block_at(1, off);
    EXPECT_TRUE(r.ok());
    if (!*r) return std::nullopt;
    return (*r)->idx;
  };
  EXPECT_EQ(at(99), 0u);
  EXPECT_EQ(at(100), 1u);
  EXPECT_EQ(at(299), 2u);
  EXPECT_EQ(at(300), std::nullopt);
  // Offset 120 lies in the gap. block_at answers with an empty optional, where read_map reports an
  // error for the same start.
  auto gap = ix.block_at(2, 120);
  ASSERT_TRUE(gap.ok());
  EXPECT_FALSE(gap->has_value());

  // Block 1 of file 1 is not resident: without a location the reach stops there.
  auto s = ix.servable_until(1, 0, 300, 1);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->until, 100u);
  EXPECT_EQ(s->walked, 1u);
  // With a location, object 2 can be fetched, so block 1 no longer stops the walk: it counts
  // towards until and walked and is listed in to_fetch. Blocks 0 and 2 are resident and are not
  // listed.
  located(ix.conn(), 2);
  s = ix.servable_until(1, 0, 300, 1);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->until, 300u);
  EXPECT_EQ(s->walked, 3u);
  ASSERT_EQ(s->to_fetch.size(), 1u);
  EXPECT_EQ(s->to_fetch[0].idx, 1u);
  // The goal ends the walk once the minimum is met.
  s = ix.servable_until(1, 0, 100, 1);
  // Block 0 alone reaches 100, so block 1 is not walked.
  EXPECT_EQ(s->walked, 1u);
  // Object 4 backs block 0 of file 2 and has no location, so the reach stays at the start and
  // nothing is walked.
  exec(ix.conn(), "UPDATE objects SET resident = 0 WHERE hash = " + hx(4));
  s = ix.servable_until(2, 0, 250, 1);
  EXPECT_EQ(s->until, 0u);
  EXPECT_EQ(s->walked, 0u);
  EXPECT_TRUE(s->to_fetch.empty());
}

TEST_F(Maps, BlockCountIsHighestIndexPlusOne) {
  // Indexes 0 and 2 remain, so the count is 2 + 1 = 3 although two rows are left.
  exec(ix.conn(), "DELETE FROM blocks WHERE file_id = 1 AND idx = 1");
  EXPECT_EQ(ix.block_count(1).value(), 3u);
  EXPECT_EQ(ix.block_count(77).value(), 0u);
  // From index 1 on, only block 2 is left.
  EXPECT_EQ(ix.blocks_from(1, 1, 10)->size(), 1u);
  EXPECT_EQ(ix.content_version(77).value(), 0);
}

TEST_F(Maps, LocationsAreByteRangesAndWorkspaceKeysAreRecordedCommitted) {
  const std::string name(64, 'a');
  auto& c = ix.conn();
  std::vector<LocationRecord> recs = {{h(1), 10, 20}, {h(1), 30, 4294967295u}, {h(3), 0, 7}};
  ASSERT_TRUE(ix.record_locations("drv/w/seg/p/" + name, recs).ok());
  auto l = ix.location(h(1));
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(**l, (Location{"drv/c/seg/p/" + name, 30, 4294967295u}));  // the second record of a hash wins
  // The pack is staged with promoted 0. While it stays so, usable_location in object_tests.cc does
  // not accept a location in it.
  EXPECT_EQ(text_of(c, "SELECT okey || ':' || promoted FROM staged_packs"), "drv/c/seg/p/" + name + ":0");
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM locations WHERE okey LIKE '%/w/%'"), 0);

  exec(c, "UPDATE locations SET sealed_len = 0 WHERE hash = " + hx(3));
  auto bad = ix.location(h(3));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().display(), "location drv/c/seg/p/" + name + ": offset 0 len 0 is not a byte range");
  // The length is valid again, so the negative offset alone must cause the refusal.
  exec(c, "UPDATE locations SET sealed_len = 5, offset = -1 WHERE hash = " + hx(3));
  EXPECT_TRUE(ix.location(h(3)).error().is<IndexError::BadLocation>());
  EXPECT_FALSE(ix.location(h(6))->has_value());
}

TEST(PackKeys, WorkspaceAndCommittedKeysNameEachOther) {
  const std::string name(64, 'b');
  // A nullopt pair covers a name of 63 digits, upper case digits, a part other than "p", an empty
  // segment, a key of three parts and a kind that is neither "w" nor "c". For "/w/s/p/name" the
  // four cuts leave a prefix that is present but empty, so the result starts with "c".
  struct Case {
    std::string key;
    std::optional<std::string> committed;
    std::optional<std::string> workspace;
  } cases[] = {
      {"w/s/p/" + name, "c/s/p/" + name, std::nullopt},
      {"c/s/p/" + name, std::nullopt, "w/s/p/" + name},
      {"a/b/w/s/p/" + name, "a/b/c/s/p/" + name, std::nullopt},  // the prefix holds a "/"
      {"a/b/c/s/p/" + name, std::nullopt, "a/b/w/s/p/" + name},
      {"/w/s/p/" + name, "c/s/p/" + name, std::nullopt},  // an empty prefix is left out
      {"w/s/p/" + name.substr(1), std::nullopt, std::nullopt},
      {"c/s/p/" + name.substr(1), std::nullopt, std::nullopt},
      {"w/s/p/" + std::string(64, 'B'), std::nullopt, std::nullopt},
      {"c/s/p/" + std::string(64, 'B'), std::nullopt, std::nullopt},
      {"w/s/q/" + name, std::nullopt, std::nullopt},
      {"c/s/q/" + name, std::nullopt, std::nullopt},
      {"w//p/" + name, std::nullopt, std::nullopt},
      {"s/p/" + name, std::nullopt, std::nullopt},
      {"x/s/p/" + name, std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(outbox::committed_pack_key(k.key), k.committed) << k.key;
    EXPECT_EQ(outbox::workspace_pack_key(k.key), k.workspace) << k.key;
  }
}

}  // namespace
}  // namespace pelk::index::test
