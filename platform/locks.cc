/*
 * Wraps two kinds of whole-file lock in movable owners that unlock when destroyed or assigned
 * over. Each acquire opens the file afresh, so even two holders in one process have separate open
 * file descriptions and exclude each other. FileLock goes through flock in adopt, while OfdLock
 * sends both acquire and convert through ofd_lock.
 */
#include "platform/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pelk::platform {

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  // Without this test a self-assignment would release the lock it is meant to keep.
  if (this != &o) {
    release();
    fd_ = std::move(o.fd_);
    path_ = std::move(o.path_);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  // Unlocks explicitly because closing frees a flock only once the last descriptor of the
  // description is gone, for instance one inherited across a fork.
  if (fd_.valid()) {
    (void)::flock(fd_.get(), LOCK_UN);
    fd_.reset();
  }
}

IoResult<FileLock> FileLock::acquire(const std::string& path, LockMode mode, Wait wait, mode_t create_mode,
                                     int open_flags) {
  PELK_ASSIGN(Fd fd, open_file(path, O_RDWR | O_CREAT | open_flags, create_mode));
  return adopt(std::move(fd), path, mode, wait);
}

IoResult<FileLock> FileLock::adopt(Fd fd, const std::string& path, LockMode mode, Wait wait) {
  int op = (mode == LockMode::exclusive ? LOCK_EX : LOCK_SH) | (wait == Wait::try_once ? LOCK_NB : 0);
  int rc;
  // A signal handler can interrupt a blocked flock, so the wait starts over.
  do {
    rc = ::flock(fd.get(), op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last("lock " + path));
  FileLock lock;
  lock.fd_ = std::move(fd);
  lock.path_ = path;
  return lock;
}

namespace {

int ofd_lock(int fd, LockMode mode, Wait wait) {
  // Zeroed because the OFD commands require l_pid to be 0.
  struct flock fl {};
  fl.l_type = mode == LockMode::exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so an empty lock file is covered
  // too.
  fl.l_len = 0;
  int rc;
  do {
    rc = ::fcntl(fd, wait == Wait::block ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  // fcntl may report a conflict under either code; callers then test for EWOULDBLOCK alone, as
  // with flock.
  if (rc != 0 && (errno == EACCES || errno == EAGAIN)) errno = EWOULDBLOCK;
  return rc;
}

}  // namespace

OfdLock& OfdLock::operator=(OfdLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = std::move(o.fd_);
    path_ = std::move(o.path_);
    mode_ = o.mode_;
  }
  return *this;
}

OfdLock::~OfdLock() { release(); }

void OfdLock::release() {
  if (fd_.valid()) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    (void)::fcntl(fd_.get(), F_OFD_SETLK, &fl);
    fd_.reset();
  }
}

IoResult<OfdLock> OfdLock::acquire(const std::string& path, LockMode mode, Wait wait, mode_t create_mode) {
  // Opened for reading and writing since a write lock needs a writable descriptor and a read lock
  // a readable one.
  PELK_ASSIGN(Fd fd, open_file(path, O_RDWR | O_CREAT, create_mode));
  if (ofd_lock(fd.get(), mode, wait) != 0) return Err(IoError::last("lock " + path));
  OfdLock lock;
  lock.fd_ = std::move(fd);
  lock.path_ = path;
  lock.mode_ = mode;
  return lock;
}

IoResult<void> OfdLock::convert(LockMode mode, Wait wait) {
  if (!fd_.valid()) return Err(IoError{EBADF, "lock " + path_ + " is not held"});
  if (ofd_lock(fd_.get(), mode, wait) != 0) return Err(IoError::last("lock " + path_));
  // Changed only after success, so mode() keeps the old mode when a conversion is refused.
  mode_ = mode;
  return {};
}

}  // namespace pelk::platform
