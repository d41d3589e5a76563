// The two lock files beside an index. The lifecycle lock ("<index>.lifecycle-lock") is held shared
// by every open handle and exclusively by a restore or a rebuild that replaces the file; it is an
// open-file-description record lock so a restore can turn its exclusive hold into a shared one in
// place. The writer lock ("<index>.writer-lock") is held by exactly one process; every handle of
// that process shares the one hold, counted in a process-wide table keyed by (device, inode), so
// two spellings of one path share it too.
//
// Thread-safety: all functions may be called from any thread. A Flock or WriterLock value is used
// by one thread at a time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "platform/locks.h"

namespace pelk::index {

// A held lock on the lifecycle lock file; dropping it unlocks and closes the file.
class Flock {
 public:
  Flock() = default;
  explicit Flock(platform::OfdLock lock) : lock_(std::move(lock)) {}
  bool held() const { return lock_.held(); }
  bool exclusive() const { return lock_.held() && lock_.mode() == platform::LockMode::exclusive; }
  // Turns an exclusive hold into a shared one without letting an exclusive locker in between
  // (a restore that has installed the file and now serves it).
  IoResult<void> make_shared() { return lock_.convert(platform::LockMode::shared, platform::Wait::try_once); }
  void release() { lock_.release(); }

 private:
  platform::OfdLock lock_;
};

// This handle's share of the process's writer lock. Carries no descriptor; dropping the last share
// of a file unlocks and closes it. The holder line stays in the file.
class WriterLock {
 public:
  WriterLock() = default;
  WriterLock(dev_t dev, ino_t ino) : dev_(dev), ino_(ino), live_(true) {}
  WriterLock(WriterLock&& o) noexcept : dev_(o.dev_), ino_(o.ino_), live_(o.live_) { o.live_ = false; }
  WriterLock& operator=(WriterLock&& o) noexcept;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock() { give_back(); }

  dev_t dev() const { return dev_; }
  ino_t ino() const { return ino_; }

 private:
  void give_back();
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool live_ = false;
};

std::string lifecycle_lock_path(const std::string& index_path);
std::string writer_lock_path(const std::string& index_path);

// Shared for every open index; exclusive for a restore or rebuild. Never waits.
IndexResult<Flock> lifecycle_lock(const std::string& index_path, bool exclusive);
// Takes (or shares) this process's writer lock. Never waits.
IndexResult<WriterLock> writer_lock(const std::string& index_path);
// holder()'s sentence when another live process holds this index's writer lock (a lock dies with
// its holder, so a held one names a process that runs); none when no process or this one holds it,
// or when there is no lock file yet. Takes nothing: a lock it could take is let go at once.
std::optional<std::string> other_writer(const std::string& index_path);
// "another process is writing this index: ...": who holds the writer lock file, as its line says.
std::string holder(const std::string& lock_file_path);
// The description inside holder()'s sentence, with the age measured at `now_secs`.
std::string holder_description(const std::string& lock_file_path, const std::string& contents, uint64_t now_secs);

// How many shares this process holds on the writer lock file at a path (0 when none): for status
// lines and tests.
int writer_shares(const std::string& lock_file_path);

}  // namespace pelk::index
