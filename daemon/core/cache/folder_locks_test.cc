// The cache's block-folder locks: exclusive locking that never waits on another holder, the lock
// the admitter keeps, and read leases.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/cache/test_cache.h"

namespace pelk::cache {
namespace {

// Whether another open file description could take the file's lock exclusively right now.
bool free_for_others(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return got;
}

TEST(FolderLocksTest, ExclusiveNowAnswersAbsentWhileAnotherProcessHoldsEitherLock) {
  struct Case {
    const char* file;
    int mode;
  };
  const Case cases[] = {
      {kBlocksTurnName, LOCK_EX},  // an exclusive locker waiting in the turnstile
      {kBlocksTurnName, LOCK_SH},  // a shared locker on its way through
      {kBlocksLockName, LOCK_SH},  // a writer of block files
      {kBlocksLockName, LOCK_EX},  // a remover
  };
  test::Drive d;
  Cache& c = d.open();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + (k.mode == LOCK_EX ? " exclusive" : " shared"));
    {
      test::OtherProcess other(platform::join(d.root, k.file), k.mode);
      auto now = c.blocks_exclusive_now();
      ASSERT_TRUE(now.ok()) << now.error().text;
      EXPECT_FALSE(now->has_value());
      if (std::string(k.file) == kBlocksLockName) {
        EXPECT_TRUE(free_for_others(platform::join(d.root, kBlocksTurnName))) << "the turnstile was let go";
      }
      other.let_go();
      EXPECT_TRUE(other.end().completed()) << other.end().describe();
    }
    auto now = c.blocks_exclusive_now();
    ASSERT_TRUE(now.ok());
    ASSERT_TRUE(now->has_value()) << "free again once the other process let go";
    EXPECT_FALSE(free_for_others(platform::join(d.root, kBlocksLockName)));
  }
}

// Holders inside this process exclude each other as separate processes do: a writer's shared lock
// keeps an exclusive locker of the same cache out, which a lock on a shared descriptor would not.
TEST(FolderLocksTest, AWriterInThisProcessKeepsTheRemoverOut) {
  test::Drive d;
  Cache& c = d.open();
  {
    auto placing = placing_lock(d.root);
    ASSERT_TRUE(placing.ok());
    auto now = c.blocks_exclusive_now();
    ASSERT_TRUE(now.ok());
    EXPECT_FALSE(now->has_value());
  }
  auto exclusive = c.blocks_exclusive_now();
  ASSERT_TRUE(exclusive.ok());
  ASSERT_TRUE(exclusive->has_value());
  // And the other way round: a writer waits for the remover instead of converting its lock.
  std::atomic<bool> placed{false};
  std::thread writer([&] {
    auto placing = placing_lock(d.root);
    EXPECT_TRUE(placing.ok());
    placed = true;
  });
  while (free_for_others(platform::join(d.root, kBlocksLockName))) std::this_thread::yield();
  EXPECT_FALSE(placed.load());
  exclusive->reset();
  writer.join();
  EXPECT_TRUE(placed.load());
}

// A lock the admitter keeps for this cache is let go before the cache locks the folder itself, so
// the cache never waits on its own admitter.
TEST(FolderLocksTest, TheKeptAdmitterLockGivesWayToTheCachesOwnLocking) {
  test::Drive d;
  Cache& c = d.open();
  auto handle = c.folder_lock();
  ASSERT_TRUE(handle.ok());
  for (bool waiting : {false, true}) {
    auto kept = handle->lock(false);
    ASSERT_TRUE(kept.ok());
    c.keep_folder(std::move(kept).value());
    EXPECT_TRUE(c.folder_kept());
    if (waiting) {
      auto lock = c.blocks_exclusive();
      ASSERT_TRUE(lock.ok());
      EXPECT_TRUE(lock->exclusive());
    } else {
      auto lock = c.blocks_exclusive_now();
      ASSERT_TRUE(lock.ok());
      EXPECT_TRUE(lock->has_value());
    }
    EXPECT_FALSE(c.folder_kept());
  }
  // Keeping a new lock lets the old one go, and only the old one.
  auto first = handle->lock(false);
  auto second = handle->lock(false);
  ASSERT_TRUE(first.ok() && second.ok());
  c.keep_folder(std::move(first).value());
  c.keep_folder(std::move(second).value());
  EXPECT_TRUE(c.folder_kept());
  EXPECT_FALSE(free_for_others(platform::join(d.root, kBlocksLockName))) << "the lock kept now still holds";
  c.let_go_folder();
  EXPECT_FALSE(c.folder_kept());
  EXPECT_TRUE(free_for_others(platform::join(d.root, kBlocksLockName)));
}

TEST(FolderLocksTest, LeasesCountReadersPerBlock) {
  test::Drive d;
  Cache& c = d.open();
  Hash a = test::make_block(1, 10).hash;
  Hash b = test::make_block(2, 10).hash;
  c.lease({a, b, a});
  EXPECT_EQ(c.leases.at(a), 2u);
  c.unlease({a, b});
  EXPECT_EQ(c.leases.count(b), 0u);
  EXPECT_EQ(c.leases.at(a), 1u);
  c.unlease({a, a});
  EXPECT_TRUE(c.leases.empty()) << "a release past zero is ignored";
}

}  // namespace
}  // namespace pelk::cache
