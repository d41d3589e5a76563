/*
 * Sends a scratch file's staged content to the daemon as a commit and settles the scratch's state
 * by the answer. A landed save moves the base version, clears the dirty flag and then applies a
 * pending content time. A stale save that was kept as a conflict copy also clears the flag and
 * answers success, but without a version. Other failures return an error and leave the flag alone.
 */
#include "smb/adapter/landing/commit_scratch.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/conflict_label.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint64_t kGiB = 1'073'741'824;

// A failed stat counts as 0, which only costs the commit its extra time; the request is still
// sent.
uint64_t length_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// After the save landed at `version`: the content time the copy asked for; the drive's own time of
// the new content is read when the handle is next asked its status.
asio::awaitable<void> after_landing(Daemon& link, Scratch& scratch, uint64_t id) {
  // The time is taken and cleared in one locked step, and the block ends the lock before the
  // co_await, so it is not held while the coroutine is suspended.
  std::optional<uint64_t> asked;
  {
    auto pending = scratch.pending_content_time.lock();
    asked = *pending;
    pending->reset();
  }
  if (asked) {
    if (auto set = co_await link.set_mtime(id, *asked); !set) {
      log_line(fmt::format("pelkos-smb: {} kept its save but NOT the content time the copy asked for ({}); it is "
                           "stamped with when this Mac installed it, not with the time on the card",
                           scratch.name(), error_text(set.error())));
    }
  }
  // Set whether or not a time was asked for or accepted.
  scratch.content_time_due.store(true);
}

}  // namespace

asio::awaitable<LandAnswer> commit_scratch(Daemon& link, Scratch& scratch, StagingClaim claim, const Landing* landing,
                                           bool asking_again) {
  const uint64_t length = length_of(scratch.path());
  // Two seconds for each whole GiB: 5.5 GiB divides to 5 and adds 10 seconds, and anything under 1
  // GiB adds none.
  const auto limit = link.default_limit() + std::chrono::seconds(2) * static_cast<int64_t>(length / kGiB);
  const uint64_t id = scratch.file_id.load(std::memory_order_acquire);
  CommitRequest request;
  request.file_id = id;
  request.base_version = scratch.base_version.load(std::memory_order_acquire);
  request.staged_path = scratch.path();
  request.session = claim.verdict == StagingVerdict::None ? 0 : claim.session;
  request.reuse = claim.verdict == StagingVerdict::Reuse;
  request.keep_conflict = !asking_again;
  request.label_and_time = conflict_label();
  std::shared_ptr<ProgressRecord> progress;
  // The stager's lock lasts only for this statement; the shared pointer keeps the record alive
  // through the commit.
  if (landing) progress = scratch.stager()->lock()->commit_progress;

  auto committed = co_await link.commit(request, limit, scratch.outcome_unknown, std::move(progress));
  if (committed) {
    const uint64_t version = *committed;
    scratch.outcome_unknown.store(false);
    // The next commit from this scratch names this version as its base; with the old one it would
    // look stale against its own save.
    scratch.base_version.store(version, std::memory_order_release);
    scratch.set_dirty(false);
    if (scratch.seen) scratch.seen->saved(scratch.parent(), scratch.name(), id, version);
    co_await after_landing(link, scratch, id);
    co_return std::optional<uint64_t>(version);
  }

  const SmbError& error = committed.error();
  if (const Stale* stale = error.io_detail<Stale>()) {
    if (stale->kept) {
      scratch.set_dirty(false);
      if (scratch.seen) scratch.seen->kept(scratch.parent(), scratch.name(), stale->reason);
      log_line(fmt::format("pelkos-smb: {} was saved by someone else first; this save was KEPT ({}); answering success",
                           scratch.name(), stale->reason));
      co_return std::optional<uint64_t>();
    }
    log_line(fmt::format("pelkos-smb: {} was saved by someone else first and the daemon could NOT keep a conflict copy "
                         "({}); the save stays owed and is parked in recovery/ when the handle ends; answering "
                         "STATUS_SHARING_VIOLATION",
                         scratch.name(), stale->reason));
    // The dirty flag stays set, which is what keeps the save owed.
    co_return Err(SmbError(SmbError::Sharing));
  }
  // Tested first because an unknown outcome is logged on a repeat attempt too, while a plain
  // refusal is logged only on the first.
  if (scratch.outcome_unknown.load()) {
    log_line(fmt::format("pelkos-smb: the outcome of committing {} is UNKNOWN ({}); this handle accepts no more writes",
                         scratch.name(), error_text(error)));
  } else if (!asking_again) {
    log_line(fmt::format("pelkos-smb: committing {} was refused before anything was written and no conflict copy was "
                         "kept (an older daemon, or not a stale base): {}; the save stays owed and is parked in "
                         "recovery/ if the handle ends with it",
                         scratch.name(), error_text(error)));
  }
  co_return Err(error);
}

}  // namespace pelk::smb::adapter
