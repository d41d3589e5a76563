/*
 * Builds the shared and exclusive holds on a drive's block folder out of flock calls on two files.
 * The in_turn functions pass "blocks.turn" before "blocks.lock"; the placing functions go straight
 * to "blocks.lock". On success the locked descriptor moves into a BlocksLock, whose destruction
 * unlocks it; on an early return the local descriptors close and drop what they had locked.
 */
#include "daemon/core/cache/blocks_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace pelk::cache {

namespace {

IoResult<void> lock_whole(int fd, bool exclusive, const std::string& path) {
  int rc;
  do {
    // A signal can interrupt the wait; without the retry it would surface as a failed lock.
    rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last("lock " + path));
  return {};
}

// Without waiting: false when another holder has it.
IoResult<bool> try_lock(int fd, const std::string& path, int mode = LOCK_EX) {
  int rc;
  do {
    rc = ::flock(fd, mode | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  // Contention is an ordinary answer here, so callers can tell a busy lock from a failing one.
  if (errno == EWOULDBLOCK) return false;
  return Err(IoError::last("lock " + path));
}

IoResult<platform::Fd> open_lock_file(const std::string& root, const char* name) {
  return platform::open_file(platform::join(root, name), O_WRONLY | O_APPEND | O_CREAT, 0600);
}

}  // namespace

BlocksLock& BlocksLock::operator=(BlocksLock&& o) noexcept {
  // Without this guard, self-assignment would release the very lock being kept.
  if (this != &o) {
    release();
    fd_ = std::move(o.fd_);
    exclusive_ = o.exclusive_;
  }
  return *this;
}

BlocksLock::~BlocksLock() { release(); }

void BlocksLock::release() {
  if (fd_.valid()) {
    (void)::flock(fd_.get(), LOCK_UN);
    fd_.reset();
  }
}

IoResult<BlocksLock> in_turn(const std::string& root, bool exclusive) {
  std::string turn_path = platform::join(root, kBlocksTurnName);
  PELK_ASSIGN(platform::Fd turn, platform::open_file(turn_path, O_WRONLY | O_APPEND | O_CREAT, 0600));
  // Say A holds "blocks.lock" shared and B, exclusive, waits for it: B keeps the turnstile, so a
  // later shared C stops here until B has its lock.
  PELK_TRY(lock_whole(turn.get(), exclusive, turn_path));
  std::string lock_path = platform::join(root, kBlocksLockName);
  PELK_ASSIGN(platform::Fd fd, platform::open_file(lock_path, O_WRONLY | O_APPEND | O_CREAT, 0600));
  PELK_TRY(lock_whole(fd.get(), exclusive, lock_path));
  BlocksLock lock;
  lock.fd_ = std::move(fd);
  lock.exclusive_ = exclusive;
  // Returning closes the turnstile, which lets the next waiter at "blocks.lock".
  return lock;
}

IoResult<std::optional<BlocksLock>> in_turn_now(const std::string& root) {
  PELK_ASSIGN(platform::Fd turn, open_lock_file(root, kBlocksTurnName));
  PELK_ASSIGN(bool turned, try_lock(turn.get(), platform::join(root, kBlocksTurnName)));
  if (!turned) return std::optional<BlocksLock>();
  PELK_ASSIGN(platform::Fd fd, open_lock_file(root, kBlocksLockName));
  PELK_ASSIGN(bool got, try_lock(fd.get(), platform::join(root, kBlocksLockName)));
  // Returning here also closes the turnstile, so a failed try blocks nobody behind it.
  if (!got) return std::optional<BlocksLock>();
  BlocksLock lock;
  lock.fd_ = std::move(fd);
  lock.exclusive_ = true;
  return std::optional<BlocksLock>(std::move(lock));
}

IoResult<BlocksLock> placing_lock(const std::string& root) {
  PELK_ASSIGN(platform::Fd fd, open_lock_file(root, kBlocksLockName));
  PELK_TRY(lock_whole(fd.get(), false, platform::join(root, kBlocksLockName)));
  BlocksLock lock;
  lock.fd_ = std::move(fd);
  return lock;
}

IoResult<std::optional<BlocksLock>> placing_lock_now(const std::string& root) {
  PELK_ASSIGN(platform::Fd fd, open_lock_file(root, kBlocksLockName));
  // LOCK_SH succeeds beside other shared holders; just an exclusive one gives the empty result.
  PELK_ASSIGN(bool got, try_lock(fd.get(), platform::join(root, kBlocksLockName), LOCK_SH));
  if (!got) return std::optional<BlocksLock>();
  BlocksLock lock;
  lock.fd_ = std::move(fd);
  return std::optional<BlocksLock>(std::move(lock));
}

}  // namespace pelk::cache
