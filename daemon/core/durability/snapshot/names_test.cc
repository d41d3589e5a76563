/*
 * Pins the exact text of snapshot keys, body names and associated data. Objects already in a store
 * are found and opened by these strings, so a change that breaks an expectation here also cuts off
 * existing snapshots.
 */
#include "daemon/core/durability/snapshot/names.h"

#include <gtest/gtest.h>

#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::snapshot {
namespace {

// A key of one repeated byte gives the same namespace on every run, and different seeds stand for
// different drives.
cipher::Cipher drive(uint8_t seed) {
  cipher::Key key{};
  key.fill(seed);
  return cipher::Cipher(key);
}

// Counting up from the first byte makes every position distinct, so swapped or dropped bytes show
// in the hex.
BodyId id_of(uint8_t first) {
  BodyId id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(first + i);
  return id;
}

TEST(SnapshotNames, JoinDropsTheSlashesAroundThePrefix) {
  struct Case {
    std::string_view prefix;
    std::string want;
  } cases[] = {
      {"", "p/q"}, {"/", "p/q"}, {"///", "p/q"}, {"a", "a/p/q"}, {"/a/b/", "a/b/p/q"}, {"//a//", "a/p/q"},
  };
  for (const Case& c : cases) EXPECT_EQ(join(c.prefix, "p/q"), c.want) << "prefix " << c.prefix;
}

// A prefix of slashes alone must give the same key as an empty one, with no leading "/". Two
// drives sharing a store must get different folders.
TEST(SnapshotNames, KeysLieInTheNamespaceFolderBehindThePrefix) {
  const cipher::Cipher c = drive(1);
  const std::string ns = c.snapshot_namespace();
  ASSERT_EQ(ns.size(), 32u);
  EXPECT_EQ(folder("", c), "snapshots/" + ns + "/");
  EXPECT_EQ(head_key("", c), "snapshots/" + ns + "/HEAD");
  EXPECT_EQ(head_key("//", c), "snapshots/" + ns + "/HEAD");
  EXPECT_EQ(head_key("/a/b/", c), "a/b/snapshots/" + ns + "/HEAD");
  EXPECT_EQ(body_key("/team/x/", c, 7, id_of(0)),
            "team/x/snapshots/" + ns + "/00000000000000000007-000102030405060708090a0b0c0d0e0f");
  EXPECT_NE(folder("", drive(2)), folder("", c));
}

// The last comparison gives generation 10 the smaller id, so the order can only come from the
// generation.
TEST(SnapshotNames, BodyNamesSortByGeneration) {
  const BodyId id = id_of(0xf0);
  EXPECT_EQ(body_name(1, id), "00000000000000000001-f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  EXPECT_EQ(body_name(9'223'372'036'854'775'807ULL, id), "09223372036854775807-f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  EXPECT_LT(body_name(9, id), body_name(10, id_of(0)));
}

// Neither function takes the prefix, and the expected text holds no "snapshots/" folder either.
TEST(SnapshotNames, SealingIsBoundToTheNamespaceAndNameOnly) {
  const cipher::Cipher c = drive(3);
  const std::string ns = c.snapshot_namespace();
  EXPECT_EQ(head_aad(c), ns + "/HEAD");
  EXPECT_EQ(body_aad(c, 7, id_of(0)), ns + "/" + body_name(7, id_of(0)));
}

TEST(SnapshotNames, SidecarAppendsText) {
  EXPECT_EQ(sidecar("/d/index.sqlite", "-wal"), "/d/index.sqlite-wal");
  EXPECT_EQ(sidecar("/d/index.sqlite", ".snapshot-work"), "/d/index.sqlite.snapshot-work");
  EXPECT_EQ(sidecar("/d/", "x"), "/d/x");
}

}  // namespace
}  // namespace pelk::snapshot
