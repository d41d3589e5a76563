// File locks. A flock belongs to the open file description, which dup() shares: two holders that
// must exclude each other therefore each open the lock file themselves, and FileLock never hands
// its descriptor out for sharing. OfdLock uses open-file-description record locks, which change
// between shared and exclusive in place, atomically, without letting anyone in between.
//
// Thread-safety: a lock object is used by one thread at a time; distinct objects on the same file
// exclude each other like distinct processes do.
#pragma once

#include <string>

#include "platform/files.h"

namespace pelk::platform {

enum class LockMode { shared, exclusive };
enum class Wait { block, try_once };

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept;
  ~FileLock();

  // Opens path (created when missing, with `create_mode` before the umask) and flocks it whole.
  // With Wait::try_once a lock held elsewhere answers an error whose code is EWOULDBLOCK.
  static IoResult<FileLock> acquire(const std::string& path, LockMode mode, Wait wait,
                                    mode_t create_mode = 0600, int open_flags = 0);
  // Locks a descriptor this holder opened itself (never a duplicate shared with another holder).
  static IoResult<FileLock> adopt(Fd fd, const std::string& path, LockMode mode, Wait wait);

  bool held() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  void release();

 private:
  Fd fd_;
  std::string path_;
};

class OfdLock {
 public:
  OfdLock() = default;
  OfdLock(OfdLock&&) noexcept = default;
  OfdLock& operator=(OfdLock&&) noexcept;
  ~OfdLock();

  static IoResult<OfdLock> acquire(const std::string& path, LockMode mode, Wait wait,
                                   mode_t create_mode = 0600);
  // Changes the held lock's mode in place: exclusive to shared never lets a waiting writer in
  // between.
  IoResult<void> convert(LockMode mode, Wait wait);

  bool held() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  LockMode mode() const { return mode_; }
  void release();

 private:
  Fd fd_;
  std::string path_;
  LockMode mode_ = LockMode::shared;
};

}  // namespace pelk::platform
