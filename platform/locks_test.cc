/*
 * Exercises both lock types against real files in a temporary folder. Contenders live in the same
 * process and open the file separately, which is enough for them to conflict. Mostly try_once is
 * used, so a conflict shows as an error at once; one test blocks a thread instead.
 */
#include "platform/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

using testing::TempDir;

// Probes without keeping anything: a lock it gets is dropped when r goes out of scope. A refusal
// for a reason other than a conflict fails the test, so a broken path can't pass as a held lock.
bool can_take(const std::string& path, LockMode mode) {
  auto r = FileLock::acquire(path, mode, Wait::try_once);
  if (!r) {
    EXPECT_EQ(r.error().code, EWOULDBLOCK) << r.error().text;
  }
  return r.ok();
}

TEST(FileLock, HoldersInOneProcessExcludeEachOther) {
  TempDir dir;
  std::string p = dir.join("blocks.lock");
  {
    auto shared = FileLock::acquire(p, LockMode::shared, Wait::try_once);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(can_take(p, LockMode::shared));
    EXPECT_FALSE(can_take(p, LockMode::exclusive));
  }
  // Can succeed only because the shared lock ended with its scope and the probes left none behind.
  auto excl = FileLock::acquire(p, LockMode::exclusive, Wait::try_once);
  ASSERT_TRUE(excl);
  EXPECT_FALSE(can_take(p, LockMode::shared));
  excl->release();
  EXPECT_TRUE(can_take(p, LockMode::exclusive));
}

TEST(FileLock, ABlockedWaiterGetsTheLockWhenItIsReleased) {
  TempDir dir;
  std::string p = dir.join("lock");
  auto held = FileLock::acquire(p, LockMode::exclusive, Wait::block);
  ASSERT_TRUE(held);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    auto l = FileLock::acquire(p, LockMode::shared, Wait::block);
    got = l.ok();
  });
  // Gives the waiter time to reach the lock. A slow start can't fail the next check, since got
  // stays false either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  held->release();
  // Joining first guarantees that got holds the waiter's final answer.
  waiter.join();
  EXPECT_TRUE(got.load());
}

TEST(OfdLock, ConvertsExclusiveToSharedInPlace) {
  TempDir dir;
  std::string p = dir.join("index.sqlite.lifecycle-lock");
  auto mine = OfdLock::acquire(p, LockMode::exclusive, Wait::try_once);
  ASSERT_TRUE(mine);
  EXPECT_FALSE(OfdLock::acquire(p, LockMode::shared, Wait::try_once));
  ASSERT_TRUE(mine->convert(LockMode::shared, Wait::try_once));
  auto other = OfdLock::acquire(p, LockMode::shared, Wait::try_once);
  EXPECT_TRUE(other);
  auto writer = OfdLock::acquire(p, LockMode::exclusive, Wait::try_once);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().code, EWOULDBLOCK);
  // Back to exclusive is refused while another shares it.
  EXPECT_FALSE(mine->convert(LockMode::exclusive, Wait::try_once));
  // With the other reader gone, mine is the sole holder and may become exclusive again.
  other->release();
  EXPECT_TRUE(mine->convert(LockMode::exclusive, Wait::try_once));
}

}  // namespace
}  // namespace pelk::platform
