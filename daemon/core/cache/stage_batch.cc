/*
 * Writes a batch's planned blocks into its store, then flushes and claims one or more batches
 * together. The write comes first and leaves the block hashes on the batch; settling uses them to
 * flush each receiving store and to look for each block again before the index records the claim.
 * The folder lock is taken inside a check handed to the index, and its outcome comes back through
 * locals that settling turns into an error after the index has answered. Once the flush has
 * succeeded the batches remember it, so settling again goes straight to the claim.
 */
#include "daemon/core/cache/stage_batch.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <map>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/blocks/claim_group.h"
#include "daemon/core/index/index.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

constexpr int64_t kSlowMillis = 200;
// The value of SQLITE_BUSY, so that a held block folder reads to callers like a busy database.
constexpr int kSqliteBusy = 5;

// A shared hold of "blocks.lock" taken without waiting, on descriptors of its own. Absent when
// another holder has the turnstile or the lock.
IoResult<std::optional<platform::Fd>> try_shared(const std::string& root) {
  // The lock belongs to the descriptor opened here: whoever keeps the Fd keeps the lock, and
  // closing it lets go. An empty optional means another holder, not a failure.
  auto take = [](const std::string& path) -> IoResult<std::optional<platform::Fd>> {
    PELK_ASSIGN(platform::Fd fd, platform::open_file(path, O_WRONLY | O_APPEND | O_CREAT, 0600));
    int rc;
    do {
      rc = ::flock(fd.get(), LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return std::optional<platform::Fd>(std::move(fd));
    if (errno == EWOULDBLOCK) return std::optional<platform::Fd>();
    return Err(IoError::last("lock " + path));
  };
  // Without the turnstile the folder lock is not even tried, so a holder of the turnstile sees no
  // new shared hold taken here in the meantime.
  PELK_ASSIGN(auto turn, take(platform::join(root, kBlocksTurnName)));
  if (!turn) return turn;
  // The turnstile is let go as soon as the folder lock was tried.
  return take(platform::join(root, kBlocksLockName));
}

}  // namespace

StageBatch::StageBatch(std::string root, stores::Stores stores, stores::Store target, const cipher::Key& key,
                       std::vector<size_t> positions, cache::Reservation reservation, uint64_t bytes, InFlight hold)
    : root_(std::move(root)),
      stores_(std::move(stores)),
      target_(std::move(target)),
      cipher_(key),
      positions_(std::move(positions)),
      reservation_(std::move(reservation)),
      bytes_(bytes),
      hold_(std::move(hold)) {}

Result<void, CacheError> StageBatch::write(std::span<const SaveChunk> chunks) {
  platform::Stopwatch took;
  // A failed write returns here, with the hashes not listed and the reservation still in place.
  // The positions count into the list the plan was made over, so `chunks` must be that same list.
  PELK_TRY(write_chunks(target_, cipher_, chunks, positions_));
  written_.clear();
  // A plan also picks blocks whose file is present but which the index lacks, so the list can hold
  // more than the files newly written.
  for (size_t p : positions_) written_.push_back(chunks[p].block.hash);
  const auto ms = static_cast<int64_t>(took.millis());
  if (ms >= kSlowMillis) {
    log_line("pelkos-core: a staged batch of " + std::to_string(positions_.size()) + " new blocks (" +
             std::to_string(bytes_ / 1048576) + " MB) took " + std::to_string(ms) + " ms to write at unix ms " +
             std::to_string(platform::wall_millis()) + ", beside the drive's other ops");
  }
  reservation_.reset();
  return {};
}

Result<void, CacheError> StageBatch::settle(std::span<StageBatch* const> batches, index::Index& index,
                                            const SessionRows& rows, index::ClaimFlush flush,
                                            index::ClaimGroup* together) {
  if (batches.empty()) return {};
  bool all_flushed = true;
  // One unflushed batch makes the whole group flush, batches flushed before included.
  for (const StageBatch* b : batches) all_flushed = all_flushed && b->flushed_;
  if (!all_flushed) {
    // One flush for each store the batches wrote to, for every block written there.
    std::map<std::string, std::pair<const stores::Store*, std::vector<cipher::Hash>>> by_store;
    for (const StageBatch* b : batches) {
      auto& [store, written] = by_store[b->target_.dir];
      store = &b->target_;
      written.insert(written.end(), b->written_.begin(), b->written_.end());
    }
    for (const auto& [dir, entry] : by_store) PELK_TRY(entry.first->flush_names_of(entry.second));
    // Set only after every store was flushed: an error on the second of two stores leaves all
    // batches unflushed, and the next call flushes both again.
    for (StageBatch* b : batches) b->flushed_ = true;
  }

  // What the claim check found, read after the index answers.
  enum class Check { Passed, Held, LockFailed, Missing } found = Check::Passed;
  std::optional<IoError> lock_error;
  std::optional<cipher::Hash> missing;
  // Declared outside the check so that the lock outlives it. As a local of the check it would be
  // dropped before the index call had finished the claim.
  std::optional<platform::Fd> folder;  // the shared hold, kept until settling ends
  const std::string& root = batches.front()->root_;
  auto check = [&]() -> bool {
    auto held = try_shared(root);
    if (!held) {
      found = Check::LockFailed;
      lock_error = std::move(held).error();
      return false;
    }
    if (!*held) {
      found = Check::Held;
      return false;
    }
    // The lock is held before the files are looked for; in the other order an eviction could
    // remove a file between the look and the claim.
    folder = std::move(*held);
    for (const StageBatch* b : batches) {
      for (const cipher::Hash& h : b->written_) {
        if (!b->stores_.locate(h).ok()) {
          found = Check::Missing;
          missing = h;
          return false;
        }
      }
    }
    return true;
  };

  auto record = [&](uint64_t newly) {
    // The index answers one figure for the whole group, so summing the batches gives it once: 5000
    // new bytes over two batches are recorded as 5000 and 0.
    for (size_t i = 0; i < batches.size(); ++i) batches[i]->added_ = i == 0 ? newly : 0;
  };
  // The group is used only when the flush is left to the install; with any other flush the claim
  // goes to the index directly, even if a group was given.
  auto claimed = together != nullptr && flush == index::ClaimFlush::WithTheInstall
                     ? together->claim(rows.session, rows.blocks, rows.file, check)
                     : index.stage_pending_checked(rows.session, rows.blocks, rows.file, check, flush);
  if (!claimed) {
    // This error carries a byte count, which is recorded on the batches even though the call
    // answers an error.
    if (const auto* unknown = claimed.error().as<index::IndexError::OpUnknown>()) record(unknown->newly);
    return Err(carry_index(std::move(claimed).error()));
  }
  // An answer without a value is no index error: nothing was claimed, and `found` holds what the
  // check saw.
  if (*claimed) {
    record(**claimed);
    return {};
  }
  switch (found) {
    case Check::Held:
      return Err(carry_index(index::IndexError(sql::SqlError{kSqliteBusy, kFolderHeld})));
    case Check::LockFailed:
      return Err(CacheError(std::move(*lock_error)));
    case Check::Passed:
    case Check::Missing:
      break;
  }
  return Err(CacheError(IoError::other(
      missing ? "block " + platform::to_hex(*missing) + " of a staged batch left the disk before its claim; nothing "
                                                        "was claimed"
              : std::string())));
}

}  // namespace pelk::cache
