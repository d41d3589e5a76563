#include "daemon/core/cache/blocks_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace pelk::cache {
namespace {

// Whether another open file description could take the file's flock in the given mode right now.
bool free_for(const std::string& path, int mode) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool got = ::flock(fd, mode | LOCK_NB) == 0;
  ::close(fd);
  return got;
}

class BlocksLockTest : public ::testing::Test {
 protected:
  pelk::testing::TempDir root_{"blocks-lock"};
  std::string lock_path() const { return root_.join(kBlocksLockName); }
  std::string turn_path() const { return root_.join(kBlocksTurnName); }
};

TEST_F(BlocksLockTest, LockAndTurnstileFilesAreCreatedPrivate) {
  ::umask(0);
  auto lock = in_turn(root_.path(), false);
  ::umask(022);
  ASSERT_TRUE(lock.ok()) << lock.error().text;
  for (const std::string& p : {lock_path(), turn_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
  }
}

TEST_F(BlocksLockTest, ModesExcludeAsFlockSaysAndTheTurnstileIsLetGo) {
  {
    auto shared = in_turn(root_.path(), false);
    ASSERT_TRUE(shared.ok());
    EXPECT_FALSE(free_for(lock_path(), LOCK_EX));
    EXPECT_TRUE(free_for(lock_path(), LOCK_SH));
    EXPECT_TRUE(free_for(turn_path(), LOCK_EX));
  }
  {
    auto exclusive = in_turn(root_.path(), true);
    ASSERT_TRUE(exclusive.ok());
    EXPECT_TRUE(exclusive->exclusive());
    EXPECT_FALSE(free_for(lock_path(), LOCK_SH));
    EXPECT_TRUE(free_for(turn_path(), LOCK_EX));
  }
  EXPECT_TRUE(free_for(lock_path(), LOCK_EX));
}

// Two holders in one process each hold a lock of their own: one letting go must not free the
// other's, as it would if they shared an open file description.
TEST_F(BlocksLockTest, OneHolderLettingGoKeepsTheOthersLock) {
  auto first = in_turn(root_.path(), false);
  auto second = in_turn(root_.path(), false);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  first->release();
  EXPECT_FALSE(free_for(lock_path(), LOCK_EX)) << "the second shared holder lost its lock";
  second->release();
  EXPECT_TRUE(free_for(lock_path(), LOCK_EX));
}

// An exclusive request in the same process waits for a shared holder instead of converting its
// lock in place.
TEST_F(BlocksLockTest, ExclusiveInTheSameProcessWaitsForASharedHolder) {
  auto shared = in_turn(root_.path(), false);
  ASSERT_TRUE(shared.ok());
  std::atomic<bool> granted{false};
  std::thread t([&] {
    auto ex = in_turn(root_.path(), true);
    ASSERT_TRUE(ex.ok());
    granted = true;
  });
  // The waiter holds the turnstile while it waits for the lock.
  while (free_for(turn_path(), LOCK_SH)) std::this_thread::yield();
  EXPECT_FALSE(granted.load());
  EXPECT_TRUE(shared->held());
  shared->release();
  t.join();
  EXPECT_TRUE(granted.load());
}

TEST_F(BlocksLockTest, AnExclusiveWaiterIsNotOvertakenBySharedLockersBehindIt) {
  auto holder = in_turn(root_.path(), false);
  ASSERT_TRUE(holder.ok());
  std::atomic<int> order{0};
  std::atomic<int> exclusive_at{0};
  std::atomic<int> shared_at{0};
  std::thread ex([&] {
    auto l = in_turn(root_.path(), true);
    ASSERT_TRUE(l.ok());
    exclusive_at = ++order;
  });
  while (free_for(turn_path(), LOCK_SH)) std::this_thread::yield();
  std::thread sh([&] {
    auto l = in_turn(root_.path(), false);
    ASSERT_TRUE(l.ok());
    shared_at = ++order;
  });
  // A shared locker that skipped the queue would get in beside the holder now.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(shared_at.load(), 0);
  holder->release();
  ex.join();
  sh.join();
  EXPECT_EQ(exclusive_at.load(), 1);
  EXPECT_EQ(shared_at.load(), 2);
}

TEST_F(BlocksLockTest, AMissingRootFailsAndHoldsNothing) {
  auto lock = in_turn(root_.join("absent"), true);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error().code, ENOENT);
}

}  // namespace
}  // namespace pelk::cache
