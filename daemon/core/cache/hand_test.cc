#include "daemon/core/cache/hand.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/cache/test_cache.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/volume/volume.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::cache {
namespace {

using stores::mover::Entry;
using test::Drive;

void place(const stores::Store& store, const Hash& h, const Bytes& bytes) {
  std::string tmp = store.tmp(h);
  auto fd = store.open_tmp(tmp);
  ASSERT_TRUE(fd.ok());
  ASSERT_TRUE(platform::write_all(fd->get(), bytes, tmp).ok());
  ASSERT_TRUE(store.place(tmp, h, false).ok());
}

// The real mover, moving this drive's files off this Mac to a storage disk too small to take any
// of them, calls back into the real cache: cache blocks that find no room are dropped, a block whose
// file fails the mover's read-back is forgotten to be fetched again, a block a reader holds keeps
// its file, and the shipped queue is handed out once.
TEST(CacheHand, TheMoverDropsAndForgetsThroughTheCache) {
  Drive d("pelk-hand");
  testing::TempDir disks{"pelk-hand-disk"};
  auto disk = testing::MountedDisk::make(testing::MountedDisk::Kind::tmpfs, disks.path(), "Tiny", 16 << 20);
  ASSERT_TRUE(platform::replace_file(platform::join(d.root, "id"), "D1\n").ok());
  auto mount = stores::volume::Mount::of(disk.path());
  ASSERT_TRUE(mount.ok()) << mount.error().text;
  mount->local = true;  // a tmpfs stands in for a plugged-in disk
  auto marked = stores::volume::mark(*mount, "D1", cipher::Cipher(d.key));
  ASSERT_TRUE(marked.ok()) << marked.error().text;
  stores::Storage record;
  record.home = stores::volume::Named{marked->store, "Tiny"};
  record.previous = stores::volume::Named{stores::kMacStoreId, ""};
  ASSERT_TRUE(record.write(d.root));

  testing::StderrCapture err;
  Cache& c = d.open();
  auto attached = stores::Stores::reopen_on(d.root, d.key, {*mount});
  ASSERT_TRUE(attached.ok()) << attached.error().text;
  ASSERT_TRUE(attached->disk.has_value());
  c.refresh_stores(std::move(*attached));

  test::TestBlock loose = test::make_block(1, 3000, d.key);
  test::TestBlock leased = test::make_block(2, 2000, d.key);
  test::TestBlock damaged = test::make_block(3, 1000, d.key);
  test::TestBlock shipped = test::make_block(4, 500, d.key);
  for (const test::TestBlock* b : {&loose, &leased, &damaged, &shipped}) {
    test::sql(c.index, "INSERT INTO objects (hash, len, resident, last_used) VALUES (" + test::blob(b->hash) + ", " +
                           std::to_string(b->plain.size()) + ", 1, 1)");
    test::sql(c.index, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + test::blob(b->hash) +
                           ", 'c/s/p/pack', 0, " + std::to_string(b->sealed.size()) + ")");
    place(c.stores.mac, b->hash, b == &damaged ? Bytes(b->sealed.size(), 0x5A) : b->sealed);
  }
  // Something else must map a file, or the mover reads the index as empty and moves nothing.
  test::sql(c.index, "INSERT INTO files (id, parent, name, dir, size) VALUES (5, 0, 'other', 0, 0)");
  ASSERT_TRUE(c.resync_resident().ok());
  c.lease({leased.hash});
  c.undrained->push({Shipped{shipped.hash, 500}});

  CacheHand hand(c);
  EXPECT_TRUE(hand.shipped(0).empty());
  EXPECT_EQ(c.undrained->size(), 1u);

  auto mover = stores::mover::Mover::open(d.root, d.key);
  ASSERT_TRUE(mover.ok()) << mover.error().described();
  auto stores_now = [&] {
    std::lock_guard<std::mutex> hold(c.mu);
    return c.stores;
  };
  uint64_t dropped = 0;
  uint64_t given_back = 0;
  for (int pass = 0; pass < 10; ++pass) {
    auto p = mover->pass(stores_now(), hand);
    ASSERT_TRUE(p.ok()) << p.error().described();
    dropped += p->dropped_bytes;
    given_back += p->damaged;
    if (p->outcome.tag != stores::mover::Tag::More) break;
  }

  EXPECT_EQ(dropped, 3500u) << err.text();
  EXPECT_EQ(given_back, 1u);
  for (const test::TestBlock* gone : {&loose, &damaged, &shipped}) {
    EXPECT_FALSE(d.resident_in_index(gone->hash));
    EXPECT_EQ(d.sealed_file(gone->hash), "");
  }
  EXPECT_TRUE(d.resident_in_index(leased.hash));
  EXPECT_NE(d.sealed_file(leased.hash), "");
  EXPECT_EQ(c.resident, 2000u);
  EXPECT_EQ(c.undrained->size(), 0u);
  EXPECT_TRUE(hand.shipped(64).empty()) << "each shipped block is handed out once";
  EXPECT_EQ(err.count("block file(s) failed verification and were not copied; 1 MB were given back"), 1u);
}

// With the storage disk away, a clean block whose file is not on this Mac is not the cache's to drop.
TEST(CacheHand, WithTheStorageDiskAwayOnlyBlocksHereAreDropped) {
  Drive d;
  Cache& c = d.open();
  test::resident_block(d, test::numbered(1), 100, 1);
  test::resident_block(d, test::numbered(2), 200, 2, test::BlockIs::Clean, /*with_file=*/false);
  ASSERT_TRUE(c.resync_resident().ok());
  c.stores.disk_away = true;
  CacheHand hand(c);
  auto dropped = hand.drop_clean({Entry{test::numbered(1), 100}, Entry{test::numbered(2), 200}});
  ASSERT_TRUE(dropped.ok()) << dropped.error().text();
  EXPECT_EQ(*dropped, 100u);
  EXPECT_FALSE(d.resident_in_index(test::numbered(1)));
  EXPECT_TRUE(d.resident_in_index(test::numbered(2)));
  EXPECT_EQ(c.resident, 200u);
}

}  // namespace
}  // namespace pelk::cache
