// Eviction beside a storage disk that is not usable now: pulled out before the storage-disk worker
// noticed (the store set still names it), or attached read-only. Blocks kept only on that disk must
// stay resident, so their files are not stranded there uncounted.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/cache/evict.h"
#include "daemon/core/cache/shared.h"
#include "daemon/core/cache/test_cache.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::cache {
namespace {

using test::BlockIs;
using test::Drive;

constexpr uint32_t kLen = 4096;

// A drive whose home is an ext4 storage disk, its cache opened with the disk attached.
struct OnDisk {
  Drive d{"pelk-disk-evict"};
  pelk::testing::TempDir disks{"pelk-disk-evict-mnt"};
  pelk::testing::MountedDisk disk;
  Cache* c = nullptr;

  OnDisk()
      : disk(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, disks.path(), "Studio",
                                              32 << 20)) {
    if (!platform::replace_file(platform::join(d.root, "id"), "D1\n").ok()) throw std::runtime_error("id");
    auto mount = stores::volume::Mount::of(disk.path());
    if (!mount.ok()) throw std::runtime_error(mount.error().text);
    auto marked = stores::volume::mark(*mount, "D1", cipher::Cipher(d.key));
    if (!marked.ok()) throw std::runtime_error(marked.error().text);
    stores::Storage record;
    record.home = stores::volume::Named{marked->store, "Studio"};
    if (!record.write(d.root).ok()) throw std::runtime_error("storage record");
    auto now = stores::volume::Mount::of(disk.path());
    if (!now.ok()) throw std::runtime_error(now.error().text);
    now->local = true;
    c = &d.open();
    auto attached = stores::Stores::reopen_on(d.root, d.key, {*now});
    if (!attached.ok()) throw std::runtime_error(attached.error().text);
    if (!attached->disk) throw std::runtime_error("the disk was not attached");
    c->refresh_stores(std::move(*attached));
  }

  // A resident block of a plain file whose only file is in the disk's store.
  void on_disk(const Hash& h, int64_t stamp) {
    test::resident_block(d, h, kLen, stamp, BlockIs::Located, /*with_file=*/false);
    const stores::Store& store = *c->stores.disk;
    std::string tmp = store.tmp(h);
    auto fd = store.open_tmp(tmp);
    ASSERT_TRUE(fd.ok()) << fd.error().text;
    ASSERT_TRUE(platform::write_all(fd->get(), std::string(kLen, 'd'), tmp).ok());
    ASSERT_TRUE(store.place(tmp, h, false).ok());
  }
  bool file_on_disk(const Hash& h) const { return platform::read_file(c->stores.disk->sharded(h)).ok(); }
};

// Pulled out and found gone by the watch's check, no refresh: a trim, a batched eviction and the shared budget each keep the blocks
// kept only on the disk (a batched eviction still takes a block whose file is on this Mac, and shows
// the others as skipped). Plugged in again, the disk still holds every file.
TEST(StorageDisk, PulledOutBeforeAnyRefreshKeepsItsBlocksResident) {
  enum class Way { Trim, Batch, SharedBudget };
  for (Way way : {Way::Trim, Way::Batch, Way::SharedBudget}) {
    SCOPED_TRACE(way == Way::Trim ? "trim" : way == Way::Batch ? "batched eviction" : "shared budget");
    OnDisk s;
    Cache& c = *s.c;
    std::vector<Hash> kept;
    for (uint32_t i = 0; i < 4; ++i) {
      kept.push_back(test::numbered(i));
      s.on_disk(kept.back(), i + 1);
    }
    const Hash here = test::numbered(9);
    test::resident_block(s.d, here, kLen, 10, BlockIs::Located);  // its file is in this Mac's store
    ASSERT_TRUE(c.resync_resident().ok());
    ASSERT_EQ(c.resident, 5u * kLen);
    ASSERT_TRUE(s.file_on_disk(kept[0]));

    s.disk.unplug();
    c.disk_answered = false;  // the storage-disk watch's check found it gone
    ASSERT_TRUE(c.stores.disk.has_value()) << "the store set was not refreshed";
    pelk::testing::StderrCapture cap;
    uint64_t left = 5u * kLen;
    switch (way) {
      case Way::Trim: {
        c.limit = 0;
        ASSERT_TRUE(c.trim().ok());
        EXPECT_EQ(cap.count("pelkos-core: cache: this drive's storage disk is not attached or cannot be written, so "
                            "nothing kept on it is evicted until it is back"),
                  1u);
        break;
      }
      case Way::Batch: {
        auto own = index::Index::open(platform::join(s.d.root, "index.sqlite"));
        ASSERT_TRUE(own.ok());
        auto released = release_unlocked_counting(c, *own, 900, false, nullptr);
        ASSERT_TRUE(released.ok()) << released.error().text();
        EXPECT_EQ(released->bytes, kLen) << "the block on this Mac goes";
        EXPECT_EQ(released->skipped_bytes, 4u * kLen);
        EXPECT_FALSE(s.d.resident_in_index(here));
        EXPECT_FALSE(test::has_file(s.d, here));
        left -= kLen;
        break;
      }
      case Way::SharedBudget: {
        std::shared_ptr<Cache> view(&c, [](Cache*) {});
        shared::Shared budget(0);
        auto pass = budget.balance_at({{"D1", view}}, std::chrono::steady_clock::now());
        EXPECT_EQ(pass.total, 0u) << "a drive whose disk is away takes no part";
        EXPECT_EQ(pass.evicted, 0u);
        break;
      }
    }
    EXPECT_EQ(c.resident, left);
    s.disk.plug_in();
    for (const Hash& h : kept) {
      EXPECT_TRUE(s.d.resident_in_index(h));
      EXPECT_TRUE(s.file_on_disk(h));
    }
  }
}

// A read-only storage disk cannot give its blocks up: the shared budget leaves its drive out.
TEST(StorageDisk, AReadOnlyDiskIsNotHeldToTheSharedBudget) {
  OnDisk s;
  std::vector<Hash> kept;
  for (uint32_t i = 0; i < 4; ++i) {
    kept.push_back(test::numbered(i));
    s.on_disk(kept.back(), i + 1);
  }
  // Attached again read-only, as a disk whose write switch was turned.
  s.disk.remount(true);
  auto mount = stores::volume::Mount::of(s.disk.path());
  ASSERT_TRUE(mount.ok());
  mount->local = true;
  auto attached = stores::Stores::reopen_on(s.d.root, s.d.key, {*mount});
  ASSERT_TRUE(attached.ok()) << attached.error().text;
  ASSERT_TRUE(attached->disk && !attached->disk->volume->writable);
  Cache& c = *s.c;
  c.refresh_stores(std::move(*attached));
  ASSERT_TRUE(c.resync_resident().ok());
  ASSERT_EQ(c.resident, 4u * kLen);

  std::shared_ptr<Cache> shared_view(&c, [](Cache*) {});
  shared::Shared budget(0);
  auto pass = budget.balance_at({{"D1", shared_view}}, std::chrono::steady_clock::now());
  EXPECT_EQ(pass.total, 0u);
  EXPECT_EQ(pass.evicted, 0u);
  EXPECT_EQ(c.resident, 4u * kLen);
  for (const Hash& h : kept) {
    EXPECT_TRUE(s.d.resident_in_index(h));
    EXPECT_TRUE(s.file_on_disk(h));
  }
}

}  // namespace
}  // namespace pelk::cache
