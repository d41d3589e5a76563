// Purges on a real index file: a removed generation leaves the older ones listed, a folder's purge
// spares what was deleted on its own inside it, and blocks nothing needs any more stop being owed
// to the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/index/retain/trash_test_support.h"

namespace pelk::retain::test {
namespace {

using Purge = TrashDrive;

// The generations run a, b, c3, live. Purging b opens a gap between c3 and a, and the listing has
// to reach past it to a.
TEST_F(Purge, PurgingAMiddleGenerationKeepsTheOlderOnesListed) {
  int64_t a = file(docs, "report.pdf");
  int64_t b = replace(a);
  int64_t c3 = replace(b);
  int64_t live = replace(c3);

  auto purged = ix.purge(b);
  ASSERT_TRUE(purged.ok()) << purged.error().display();
  ASSERT_TRUE(purged->has_value());
  EXPECT_EQ(purged->value(), (std::pair<std::string, uint64_t>("/Docs/report.pdf", 1)));

  auto listed = ix.versions("/Docs/report.pdf");
  ASSERT_TRUE(listed.ok() && listed->has_value());
  std::vector<int64_t> ids;
  for (const Version& v : listed->value()) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{live, c3, a}));
  // The purge runs at full durability; 1 is SQLite's NORMAL level, so the raised setting must not
  // stay on the connection afterwards.
  EXPECT_EQ(synchronous(), 1);
}

TEST_F(Purge, AFolderPurgeSparesAnItemDeletedOnItsOwnInsideIt) {
  int64_t album = folder(docs, "Album");
  int64_t alone = file(album, "alone.jpg");
  int64_t with = file(album, "with.jpg");
  remove(alone);
  // The expiry is read before the clock moves on an hour. Had the folder's deletion or purge
  // stamped the item again, its expiry would be 3600 seconds later and the comparison below would
  // fail.
  int64_t expires = int_of(c, "SELECT expires FROM retained WHERE id = " + str(alone));
  clock.advance(3'600'000);
  remove(album, true);

  auto purged = ix.purge(album);
  ASSERT_TRUE(purged.ok()) << purged.error().display();
  ASSERT_TRUE(purged->has_value());
  // The two removed rows are the album and with.jpg, which was deleted along with it; alone.jpg is
  // not counted.
  EXPECT_EQ(purged->value(), (std::pair<std::string, uint64_t>("/Docs/Album", 2)));
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id IN (" + str(album) + ", " + str(with) + ")"), 0);

  auto trash = ix.retained("/");
  ASSERT_TRUE(trash.ok());
  ASSERT_EQ(trash->size(), 1u);
  EXPECT_EQ(trash->front().id, alone);
  EXPECT_EQ(trash->front().path, "/Docs/Album/alone.jpg");
  EXPECT_EQ(trash->front().expires, expires);
  // The album's row is gone, so the file hangs from the root (id 0), while its retained path still
  // names the folder it was deleted from.
  EXPECT_EQ(int_of(c, "SELECT parent FROM files WHERE id = " + str(alone)), 0);
}

TEST_F(Purge, OnlyBlocksNothingElseNeedsStopBeingOwed) {
  int64_t gone = file(docs, "gone.bin");
  int64_t live = file(docs, "live.bin");
  int64_t kept = file(docs, "kept.bin");
  struct Case {
    const char* what;
    int seed;
    bool still_owed;
  };
  const Case cases[] = {
      {"used by the purged file only", 1, false},
      {"pending for another write", 2, true},
      {"used by a live file", 3, true},
      {"used by another retained file", 4, true},
  };
  // The purged file uses all four blocks, so each case is decided by its other user added below:
  // none for 1, a pending row for 2, a live file for 3, a retained file for 4.
  for (const Case& k : cases) block(gone, k.seed, 10);
  exec(c, "INSERT INTO pending (session, hash) VALUES (7, " + hash(2) + ")");
  block(live, 3, 10);
  block(kept, 4, 10);
  remove(kept);
  remove(gone);

  ASSERT_TRUE(ix.purge(gone).ok());
  for (const Case& k : cases) {
    // A block is owed while its dirty_seq is set. The purge clears that mark for block 1 and
    // leaves the object's row, which is why four objects are still counted below.
    EXPECT_EQ(int_of(c, "SELECT dirty_seq IS NOT NULL FROM objects WHERE hash = " + hash(k.seed)), k.still_owed ? 1 : 0)
        << k.what;
  }
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM objects"), 4);  // the cache and compaction reclaim them
}

TEST_F(Purge, WhatIsNotATopLevelRetainedItemIsLeftAlone) {
  int64_t live = file(docs, "live.txt");
  int64_t album = folder(docs, "Album");
  int64_t inside = file(album, "inside.txt");
  remove(album, true);
  std::string before = state();

  // Three ways to miss the purge's lookup of a retained row without a top: a live file has no
  // retained row, the inner file went with its folder, and the last id does not exist. The answer
  // is an empty value, not an error.
  for (int64_t id : {live, inside, int64_t{987654}}) {
    auto purged = ix.purge(id);
    ASSERT_TRUE(purged.ok()) << purged.error().display();
    EXPECT_FALSE(purged->has_value()) << id;
  }
  EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace pelk::retain::test
