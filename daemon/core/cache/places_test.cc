// Where a drive's fetched blocks go as its storage disk comes and goes, opening a cache, and the
// last count of unreclaimable bytes that stands in while a cheap count cannot be made.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "daemon/core/cache/test_cache.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

TEST(PlacesTest, TheFetchStoreFollowsTheStorageDiskAndTheFallbackRule) {
  enum class Goes { Disk, Mac, Nowhere };
  struct Case {
    const char* what;
    bool disk;
    bool away;
    bool fallback_mac;
    Goes goes;
    bool undrained_active;  // fetched blocks on a storage disk, or nowhere
    bool fallback_kept;     // blocks kept on this Mac while the set is unavailable stay listed
  };
  const Case cases[] = {
      {"storage disk attached", true, false, false, Goes::Disk, true, false},
      {"storage disk away, no fallback", false, true, false, Goes::Nowhere, true, false},
      {"storage disk away, falling back to this Mac", false, true, true, Goes::Mac, false, true},
      {"no storage disk", false, false, false, Goes::Mac, false, false},
  };
  test::Drive d;
  Cache& c = d.open();
  stores::Store on_disk = c.stores.mac;
  on_disk.dir = d.dir.join("disk-store");
  on_disk.volume = std::make_shared<const stores::volume::OnVolume>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.stores.disk = k.disk ? std::optional<stores::Store>(on_disk) : std::nullopt;
    c.stores.disk_away = k.away;
    c.stores.fallback_mac = k.fallback_mac;
    c.undrained->set_active(true);
    c.undrained->push({{test::make_block(1, 1).hash, 10}});
    c.fallback.push_back({test::make_block(2, 1).hash, 20, false});
    c.fallback_bytes = 20;
    c.memory_only_said = true;

    c.attached_now();
    auto fetch = c.fetch_store();
    switch (k.goes) {
      case Goes::Disk:
        ASSERT_TRUE(fetch.has_value());
        EXPECT_EQ(fetch->dir, on_disk.dir);
        break;
      case Goes::Mac:
        ASSERT_TRUE(fetch.has_value());
        EXPECT_EQ(fetch->dir, d.root);
        break;
      case Goes::Nowhere:
        EXPECT_FALSE(fetch.has_value());
        break;
    }
    EXPECT_EQ(c.undrained->active(), k.undrained_active);
    EXPECT_EQ(c.undrained->size(), k.undrained_active ? 1u : 0u) << "turning it on keeps what it lists";
    EXPECT_EQ(c.fallback.size(), k.fallback_kept ? 1u : 0u);
    EXPECT_EQ(c.fallback_bytes, k.fallback_kept ? 20u : 0u);
    EXPECT_FALSE(c.memory_only_said);
    c.undrained->set_active(false);
    c.fallback.clear();
  }
}

TEST(PlacesTest, RefreshedStoresKeepThisMacsLedgerAndFloors) {
  test::Drive d;
  Cache& c = d.open();
  c.stores.mac.floor = 12345;
  c.stores.mac.save_floor = 678;
  auto ledger = c.stores.mac.space;
  auto fresh = stores::Stores::open(d.root, d.key);
  ASSERT_TRUE(fresh.ok());
  fresh->mac.space = Space::placeholder();
  c.refresh_stores(std::move(fresh).value());
  EXPECT_EQ(c.stores.mac.space, ledger);
  EXPECT_EQ(c.stores.mac.floor, 12345u);
  EXPECT_EQ(c.stores.mac.save_floor, 678u);
}

TEST(PlacesTest, OpeningFailsWithTheStepThatFailed) {
  test::Drive d;
  // The stores make the drive's folders; a root under a file cannot be made.
  d.dir.write("plainfile", "x");
  auto under_file = Cache::open(d.dir.join("plainfile/root"), 1, d.key);
  ASSERT_FALSE(under_file.ok());
  EXPECT_NE(under_file.error().as<CacheError::Io>(), nullptr) << under_file.error().text();

  std::string root = d.dir.join("drive");
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/index.sqlite").c_str(), 0700), 0);  // the index cannot be a folder
  auto bad_index = Cache::open(root, 1, d.key);
  ASSERT_FALSE(bad_index.ok());
  EXPECT_NE(bad_index.error().as<CacheError::Index>(), nullptr) << bad_index.error().text();

  Cache& c = d.open(1000);
  EXPECT_EQ(c.limit, 1000u);
  EXPECT_TRUE(c.pins_counted);
  EXPECT_EQ(c.hot.limit(), kHotBytes);
  struct stat st {};
  EXPECT_EQ(::stat((d.root + "/blocks.lock").c_str(), &st), 0);
}

// Past the index's candidate cap a count is not cheap: the first one of a process is forced, later
// ones take the last count with everything resident since as unreclaimable, said once until a
// cheap count succeeds again.
TEST(PlacesTest, TheLastCountStandsInWhileCountingIsNotCheap) {
  test::Drive d;
  Cache& c = d.open();
  auto many = [&](int64_t n) {
    test::sql(c.index, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(n) +
                           ") INSERT INTO objects (hash, len, resident, last_used, dirty_seq) "
                           "SELECT unhex(printf('%064X', i)), 2, 1, 0, 1 FROM n");
  };
  many(index::kCandidateCap + 1);  // unsent, so not reclaimable, and past the cap
  const uint64_t counted = 2 * (index::kCandidateCap + 1);
  LastCount& last = *c.last_count;
  pelk::testing::StderrCapture cap;

  auto first = last.resolve(c.index, counted);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(*first, counted) << "the first count is forced";
  auto grown = last.resolve(c.index, counted + 500);
  ASSERT_TRUE(grown.ok());
  EXPECT_EQ(*grown, counted + 500);
  EXPECT_EQ(*last.resolve(c.index, counted - 10), counted) << "never below the count";
  const std::string line = "pelkos-core: cache: the unreclaimable bytes are past a cheap count and the free-space "
                           "counter has not counted them yet; free space and eviction take the last count (" +
                           std::to_string(counted) + " bytes)";
  EXPECT_EQ(cap.count(line), 1u);

  test::sql(c.index, "DELETE FROM objects");
  EXPECT_EQ(*last.resolve(c.index, 0), 0u) << "cheap again";
  many(index::kCandidateCap + 1);
  EXPECT_EQ(*last.resolve(c.index, 7), 7u) << "the count of 0 taken against 0 resident, grown by 7";
  EXPECT_EQ(cap.count("the unreclaimable bytes are past a cheap count"), 2u) << "said again after a cheap count";
}

}  // namespace
}  // namespace pelk::cache
