/*
 * Builds an index image of three files, marks one displaced, and calls sample_at with chosen
 * points so that the answers are known beforehand. It then empties the locations table and expects
 * an empty list, not an error.
 */
#include "daemon/core/durability/snapshot/sample.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "testing/snapshot_fixture.h"

namespace pelk::snapshot {
namespace {

using testing::SnapshotFixture;

cipher::Hash hash_of(char fill) { return cipher::block_hash(platform::as_bytes(std::string(100, fill))); }

TEST(Sample, TheFirstLiveBlockAtOrAfterEachPointOnceEach) {
  SnapshotFixture f;
  Bytes image = f.index_image({{"a", {std::string(100, 'a')}}, {"b", {std::string(100, 'b')}},
                               {"c", {std::string(100, 'c')}}},
                              [](sql::Conn& c) { ASSERT_TRUE(c.exec("UPDATE files SET displaced = 1 WHERE name = 'c'").ok()); });
  const std::string path = f.dir.write("copy.sqlite", std::string(image.begin(), image.end()));
  auto conn = sql::Conn::open(path, SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(conn.ok());

  std::vector<cipher::Hash> live = {hash_of('a'), hash_of('b')};
  // Hash order has nothing to do with the letters, so sorting is what tells which block is the
  // first of all.
  std::sort(live.begin(), live.end());
  SamplePoints points{};
  points[0] = live[1];      // exactly on a block
  points[1] = hash_of('c');  // on a displaced file's block: the next live one, or around
  points[2].fill(0xff);      // past every block: wraps around to the first
  for (size_t i = 3; i < points.size(); ++i) points[i] = live[1];

  auto samples = sample_at(*conn, points);
  ASSERT_TRUE(samples.ok()) << samples.error().message;
  std::vector<cipher::Hash> got;
  for (const Sample& s : *samples) got.push_back(s.hash);
  // Sixteen points give two samples. Point 0 takes live[1]; point 1 gives either block, depending
  // on where its hash falls; point 2 wraps round to live[0]; the others repeat live[1] and add
  // nothing.
  EXPECT_EQ(got, (std::vector<cipher::Hash>{live[1], live[0]}));
  for (const Sample& s : *samples) {
    EXPECT_TRUE(s.okey == f.payload_key("a") || s.okey == f.payload_key("b")) << s.okey;
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(s.sealed_len, 128);
  }

  ASSERT_TRUE(conn->exec("DELETE FROM locations").ok());
  auto none = sample_at(*conn, points);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace pelk::snapshot
