#include "daemon/core/cache/blocks_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace pelk::cache {

namespace {

IoResult<void> lock_whole(int fd, bool exclusive, const std::string& path) {
  int rc;
  do {
    rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last("lock " + path));
  return {};
}

}  // namespace

BlocksLock& BlocksLock::operator=(BlocksLock&& o) noexcept {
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

}  // namespace pelk::cache
