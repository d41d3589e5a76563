// The drive's blocks lock: "blocks.lock" in the drive root, taken through the turnstile
// "blocks.turn". Every party that places, renames or deletes block files, and every change of the
// storage record, holds it: shared to place, exclusive to remove or to change the record.
//
// A flock belongs to the open file description, which dup() shares, so each acquisition opens
// "blocks.lock" itself: two holders in one process then exclude each other exactly as two processes
// do, and one holder's unlock never frees another's lock.
//
// Thread-safety: in_turn may be called from any thread; a BlocksLock is owned by one holder.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::cache {

inline constexpr const char* kBlocksLockName = "blocks.lock";
inline constexpr const char* kBlocksTurnName = "blocks.turn";

// One held lock on a drive's "blocks.lock", on a descriptor of its own. Dropping it unlocks (an
// unlock failure is ignored) and closes the descriptor.
class BlocksLock {
 public:
  BlocksLock() = default;
  BlocksLock(BlocksLock&&) noexcept = default;
  BlocksLock& operator=(BlocksLock&& o) noexcept;
  BlocksLock(const BlocksLock&) = delete;
  BlocksLock& operator=(const BlocksLock&) = delete;
  ~BlocksLock();

  bool held() const { return fd_.valid(); }
  bool exclusive() const { return exclusive_; }
  void release();

 private:
  friend IoResult<BlocksLock> in_turn(const std::string& root, bool exclusive);
  friend IoResult<std::optional<BlocksLock>> in_turn_now(const std::string& root);
  friend IoResult<BlocksLock> placing_lock(const std::string& root);
  friend IoResult<std::optional<BlocksLock>> placing_lock_now(const std::string& root);
  platform::Fd fd_;
  bool exclusive_ = false;
};

// Takes the blocks lock of the drive root, exclusively or shared: opens "blocks.turn" (created
// 0600 when missing) and locks it in the asked mode, waiting; opens "blocks.lock" (created 0600
// when missing) and locks it in the same mode, waiting; then closes the turnstile. Because every
// waiter holds the turnstile while it waits for "blocks.lock", lockers reach it in the order they
// took the turnstile, so an exclusive locker is not starved by a stream of shared ones. Any failure
// is returned and nothing stays locked.
IoResult<BlocksLock> in_turn(const std::string& root, bool exclusive);

// Exclusive without waiting: nothing when another holder has the turnstile or "blocks.lock". The
// turnstile is let go in every case.
IoResult<std::optional<BlocksLock>> in_turn_now(const std::string& root);

// Shared, waiting, without the turnstile: the lock a writer of block files holds from before it
// writes a file until the index counts it, so no remover takes the file in between.
IoResult<BlocksLock> placing_lock(const std::string& root);
// The same without waiting: nothing while a remover holds "blocks.lock".
IoResult<std::optional<BlocksLock>> placing_lock_now(const std::string& root);

}  // namespace pelk::cache
