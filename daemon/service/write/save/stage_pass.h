// The staging pass: cuts a byte range of a session's file into content-defined blocks on a reader
// thread (hashing each batch on up to 4 threads), and writes them into the drive's block store and
// index as pending rows of the session on the calling thread, one batch in flight at a time.
//
// Thread-safety: runs on the calling thread with the session's lock held by the caller; its reader
// and hashing threads are scoped to the call. Takes the drive's cache lock only for the planner
// snapshot, admissions and ends of batches; writes the index through a connection leased from the
// drive's kept ones (save_index) for the length of the pass.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/sealing/chunk/block.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/save/session.h"
#include "platform/result.h"

namespace pelk::service {

// Batches hold at least this many chunk bytes before they are handed on.
inline constexpr uint64_t kPassBatchBytes = uint64_t{1} << 26;
// Written batches are settled into the index this many at a time.
inline constexpr size_t kSettleEvery = 4;

// Asked with a value and a phase (0 staged, 1 about to wait for a lock, 2 installing): whether to go on.
using SaveProgress = std::function<bool(uint64_t value, uint8_t phase)>;

// A pass's failure: the cache's error, or none when the caller is gone (a progress call answered stop).
struct StageError {
  std::optional<cache::CacheError> error;

  bool gone() const { return !error; }
  std::string text() const;
};

// What a commit keeps of a failed staging or install.
struct Failed {
  std::string text;
  bool out_of_space = false;
  bool outcome_unknown = false;
  ops::FailureClass failure_class = ops::FailureClass::Unclassified;

  static Failed of(const cache::CacheError& error);
  static Failed of(const StageError& error);
};

// Whether a cache error carries an index busy or locked failure.
bool index_busy(const cache::CacheError& error);
// Whether a cache error carries an index error whose outcome is unknown.
bool outcome_unknown(const cache::CacheError& error);

// Takes `lock`; when it is busy, first asks progress(value, 1) and gives up (none) when it answers stop.
std::optional<std::unique_lock<std::mutex>> lock_reporting(std::mutex& lock, uint64_t value,
                                                           const SaveProgress& progress);

// Stages [from, to) of the session's file and answers the new entries in offset order (the caller
// appends them). With `final` false the range's last chunk is held back: its cut depends on bytes
// not yet written. `final` is a commit's pass: its install follows at once, so the pass's last
// claim is not flushed on its own (index::ClaimFlush::WithTheInstall).
Result<std::vector<chunk::Block>, StageError> stage_pass(Daemon& drive, uint64_t id, const SessionState& session,
                                                         uint64_t from, uint64_t to, bool final, bool background,
                                                         const SaveProgress& progress);

}  // namespace pelk::service
